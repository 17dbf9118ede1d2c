#include "parameterdialog.h"

#include "testutil.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QtTest>

// The parameter dialog of the filters and of the save-quality question, with
// one integer, as every filter that asks has it.
class TestParameterDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsValueFromTheStart_data();
    void showsValueFromTheStart();
    void layout();
    void draggingUpdatesNumber();
    void buttons_data();
    void buttons();

private:
    static QLabel* numberLabel(ParameterDialog& dialog);
    static std::vector<FilterParameter> oneInteger(const char* label, int min, int max);
};

std::vector<FilterParameter> TestParameterDialog::oneInteger(const char* label, int min, int max)
{
    return {FilterParameter::integer(label, min, max, min)};
}

// The number beside the slider: the label in row 0, column 2.
QLabel* TestParameterDialog::numberLabel(ParameterDialog& dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    return grid && grid->itemAtPosition(0, 2) ? qobject_cast<QLabel*>(grid->itemAtPosition(0, 2)->widget())
                                              : nullptr;
}

void TestParameterDialog::showsValueFromTheStart_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("shown");
    QTest::newRow("relief default") << 50 << -100 << 100 << 50;
    QTest::newRow("zero, the slider's own start") << 0 << -100 << 100 << 0;
    QTest::newRow("minimum above zero") << 4 << 4 << 100 << 4;
    QTest::newRow("above the maximum") << 150 << 4 << 100 << 100;
    QTest::newRow("below the minimum") << -5 << 1 << 100 << 1;
}

void TestParameterDialog::showsValueFromTheStart()
{
    QFETCH(int, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, shown);
    ParameterDialog dialog("Morlelure", oneInteger("Value", min, max), {value});
    QSlider* slider = dialog.findChild<QSlider*>();
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), min);
    QCOMPARE(slider->maximum(), max);
    QCOMPARE(slider->value(), shown);
    QCOMPARE(dialog.settings().integer(0), shown);
    QLabel* number = numberLabel(dialog);
    QVERIFY(number);
    QCOMPARE(number->text(), QString::number(shown));
}

void TestParameterDialog::layout()
{
    ParameterDialog dialog("Morlify", oneInteger("Value", 1, 100), {25});
    QCOMPARE(dialog.windowTitle(), QString("Morlify"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    QVERIFY(grid);
    auto widgetAt = [grid](int row, int column) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    };
    auto* caption = qobject_cast<QLabel*>(widgetAt(0, 0));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QString("Value"));
    auto* slider = qobject_cast<QSlider*>(widgetAt(0, 1));
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(numberLabel(dialog)->minimumWidth(), 50);
    auto* ok = qobject_cast<QPushButton*>(widgetAt(0, 3));
    auto* cancel = qobject_cast<QPushButton*>(widgetAt(1, 3));
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(cancel->text(), QString("Cancel"));
    for (int column = 0; column < 3; ++column)
        QVERIFY(!widgetAt(1, column));
}

void TestParameterDialog::draggingUpdatesNumber()
{
    ParameterDialog dialog("Morlelure", oneInteger("Value", -100, 100), {50});
    dialog.resize(500, dialog.sizeHint().height());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSlider* slider = dialog.findChild<QSlider*>();
    QLabel* number = numberLabel(dialog);

    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();

    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
    QList<int> seen;
    for (int step = 0; step < 5; ++step) {
        at.rx() -= 15;
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QCOMPARE(number->text(), QString::number(slider->value()));
        seen << slider->value();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
    // Each step moved the slider further down, and the number followed every time.
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY2(seen.at(i) < seen.at(i - 1), qPrintable(QString("step %1").arg(i)));
    QVERIFY(seen.first() < 50);
    QCOMPARE(dialog.settings().integer(0), seen.last());
    QCOMPARE(number->text(), QString::number(seen.last()));
}

void TestParameterDialog::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << QString("OK") << int(QDialog::Accepted);
    QTest::newRow("Cancel") << QString("Cancel") << int(QDialog::Rejected);
    QTest::newRow("closed") << QString() << int(QDialog::Rejected);
}

void TestParameterDialog::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    ParameterDialog dialog("Morlelate", oneInteger("Size", 4, 100), {16});
    testutil::answerNextModal([button](QWidget* modal) {
        QSlider* slider = modal->findChild<QSlider*>();
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_PageUp);
        for (QPushButton* push : modal->findChildren<QPushButton*>())
            if (push->text() == button)
                QTest::mouseClick(push, Qt::LeftButton);
        if (button.isEmpty())
            modal->close();
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.settings().integer(0), 27);
}

QTEST_MAIN(TestParameterDialog)
#include "tst_shell_parameterdialog.moc"
