#include "splash.h"
#include "splashdots.h"

#include <QLineEdit>
#include <QPixmap>
#include <QtTest>

#include <functional>

// The splash's dots sequence, run without its pauses, and the splash that
// runs it, ended by real clicks and keys.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void messagesAtTheirSteps();
    void everyStepPausesFirst();
    void inputEndsTheSplash_data();
    void inputEndsTheSplash();
    void withoutInputTheDotsRunOut();
};

using Input = std::function<void(Splash*)>;
Q_DECLARE_METATYPE(Input)

namespace {

QPixmap splash_picture()
{
    QPixmap picture(240, 120);
    picture.fill(Qt::darkGreen);
    return picture;
}

} // namespace

void TestStartup::messagesAtTheirSteps()
{
    QList<int> steps;
    QStringList messages;
    splash_dots([] {}, [&](int step, const QString& message) {
        steps << step;
        messages << message;
    });

    // These are the multiples of 7 or 13 below 100: 15 and 8 of them, less 0 and 91, which are
    // both, make 21.
    const QList<int> expected = {0, 7, 13, 14, 21, 26, 28, 35, 39, 42, 49,
                                 52, 56, 63, 65, 70, 77, 78, 84, 91, 98};
    QCOMPARE(steps, expected);
    QCOMPARE(messages.size(), 21);
    for (int k = 0; k < messages.size(); ++k)
        QCOMPARE(messages.at(k), QString(k, QLatin1Char('.')));
    QCOMPARE(messages.first(), QString());
    QCOMPARE(messages.at(1), QString("."));
    // Consecutive steps 13/14 and 77/78.
    QCOMPARE(messages.at(steps.indexOf(13)), QString(".."));
    QCOMPARE(messages.at(steps.indexOf(14)), QString("..."));
    QCOMPARE(messages.at(steps.indexOf(77)), QString(16, QLatin1Char('.')));
    QCOMPARE(messages.at(steps.indexOf(78)), QString(17, QLatin1Char('.')));
    QCOMPARE(messages.last(), QString(20, QLatin1Char('.')));
}

// The program sleeps in the pause: 100 pauses, each before its step's message.
void TestStartup::everyStepPausesFirst()
{
    int pauses = 0;
    QList<int> pausesBeforeShow;
    splash_dots([&] { ++pauses; }, [&](int step, const QString&) {
        // Steps count from 0, so step 13 must come after 14 pauses.
        QCOMPARE(pauses, step + 1);
        pausesBeforeShow << pauses;
    });
    // The last message comes at step 98, yet step 99 still pauses.
    QCOMPARE(pauses, 100);
    QCOMPARE(pausesBeforeShow.size(), 21);
}

void TestStartup::inputEndsTheSplash_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("a click") << Input([](Splash* splash) {
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(30, 20));
    });
    QTest::newRow("a right click") << Input([](Splash* splash) {
        QTest::mouseClick(splash, Qt::RightButton, {}, QPoint(200, 100));
    });
    QTest::newRow("Escape") << Input([](Splash* splash) { QTest::keyClick(splash, Qt::Key_Escape); });
    QTest::newRow("a letter") << Input([](Splash* splash) { QTest::keyClick(splash, Qt::Key_Q); });
    // A key the window system gives another window of the program.
    QTest::newRow("a key elsewhere") << Input([](Splash*) {
        QLineEdit other;
        QTest::keyClick(&other, Qt::Key_Space);
    });
}

// The input comes on the first pass of the event loop, in the first pause:
// run() returns then, without another dot, and leaves the splash up for
// finish(). Without the input it would return after the whole sequence.
void TestStartup::inputEndsTheSplash()
{
    QFETCH(Input, input);
    Splash splash(splash_picture());
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QTimer::singleShot(0, &splash, [&]() { input(&splash); });
    splash.run();
    QVERIFY(splash.wasSkipped());
    QVERIFY(splash.isVisible());
    QVERIFY2(splash.message().size() < 20, qPrintable(splash.message()));
}

// Shown by default, the splash runs all of its dots (2.5 s) and ends by itself.
void TestStartup::withoutInputTheDotsRunOut()
{
    Splash splash(splash_picture());
    splash.run();
    QVERIFY(!splash.wasSkipped());
    QCOMPARE(splash.message(), QString(20, QLatin1Char('.')));
}

QTEST_MAIN(TestStartup)
#include "tst_shell_splash.moc"
