/*
 * Runs splash_dots with two callbacks, one standing in for the pause and one recording the
 * messages, so the whole sequence finishes at once. One test checks at which steps messages appear
 * and what they say, the other how pauses and messages interleave.
 */
#include "splashdots.h"

#include <QtTest>

// The splash's dots sequence, run without its pauses.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void messagesAtTheirSteps();
    void everyStepPausesFirst();
};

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

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_shell_splash.moc"
