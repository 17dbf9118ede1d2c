/*
 * Builds ParameterDialog objects from lists of FilterParameter and works them through their
 * widgets, with simulated keys, clicks and drags. The order of the parameter list ties everything
 * together: it gives the order of the start values, the grid rows and the indexes into
 * FilterSettings. A change travels from a control to its partner in the same row, then out through
 * settingsChanged, and the tests compare that with what settings() reads back. Each test makes its
 * own dialog and the class holds no data, so no test depends on another having run.
 */
#include "parameterdialog.h"

#include "testutil.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QtTest>

// The parameter dialog of the filters and of the save-quality question: with
// one integer, as every filter that asks has it, and with a row of each kind.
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
    void rowsOfEveryKind();
    void startValuesAreBounded_data();
    void startValuesAreBounded();
    void controlsChangeTheSettings();
    void spinBoxAndSliderFollowEachOther();
    void resetGivesTheDefaults();
    void unaskedParameterHasNoRow();

private:
    static QAbstractSpinBox* numberBox(ParameterDialog& dialog);
    static std::vector<FilterParameter> oneInteger(const char* label, int min, int max);
    // An integer in steps of 5, a real in steps of 0.25, a yes/no, a choice
    // of three and a colour.
    static std::vector<FilterParameter> everyKind();
    static QWidget* widgetAt(ParameterDialog& dialog, int row, int column);
    // The colour in the middle of a colour button's swatch.
    static QColor swatchColour(QWidget* button);
};

std::vector<FilterParameter> TestParameterDialog::oneInteger(const char* label, int min, int max)
{
    // The default is the minimum, while the tests hand the start value to the dialog separately. A
    // dialog that ignored the start value would therefore show min instead, for example 1 where
    // layout() gives 25.
    return {FilterParameter::integer(label, "number", min, max, min)};
}

std::vector<FilterParameter> TestParameterDialog::everyKind()
{
    // The indexes 0 to 4 used throughout the tests are positions in this list, so a new kind
    // belongs at the end. The defaults are 10, 1.0, off, choice 0 and red, and
    // resetGivesTheDefaults() relies on them.
    return {FilterParameter::integer("Radius", "radius", 0, 100, 10, 5),
            FilterParameter::real("Strength", "strength", 0.5, 2.0, 1.0, 0.25),
            FilterParameter::yesNo("Keep edges", "keep-edges", false),
            FilterParameter::choice("Edge", "edge", {"Clamp", "Wrap", "Mirror"}, 0),
            FilterParameter::colour("Tint", "tint", Qt::red)};
}

QWidget* TestParameterDialog::widgetAt(ParameterDialog& dialog, int row, int column)
{
    // Gives null for a missing grid, for an empty cell and for a cell that holds something other
    // than a widget. A widget that spans several columns is found at each cell it covers.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? item->widget() : nullptr;
}

QColor TestParameterDialog::swatchColour(QWidget* button)
{
    // The cast is unchecked, so the widget must be a QPushButton. The middle is worked out from
    // the image that comes back, because its size in pixels can differ from the 24 by 16 asked
    // for.
    const QImage icon = static_cast<QPushButton*>(button)->icon().pixmap(24, 16).toImage();
    return icon.pixelColor(icon.width() / 2, icon.height() / 2);
}

// The number beside the slider: the spin box in row 0, column 2.
QAbstractSpinBox* TestParameterDialog::numberBox(ParameterDialog& dialog)
{
    // The cast lets a null widget through, so null means either an empty cell or a widget that is
    // no spin box. The base class serves integer and real boxes alike, since only text() is
    // needed.
    return qobject_cast<QAbstractSpinBox*>(widgetAt(dialog, 0, 2));
}

void TestParameterDialog::showsValueFromTheStart_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("shown");
    QTest::newRow("relief default") << 50 << -100 << 100 << 50;
    // A QSlider begins at 0 and emits no valueChanged when it is set to the value it already has.
    // A number filled in only by that signal would be missed here.
    QTest::newRow("zero, the slider's own start") << 0 << -100 << 100 << 0;
    QTest::newRow("minimum above zero") << 4 << 4 << 100 << 4;
    // Out-of-range start values are pulled to the nearer end: 150 in 4 to 100 becomes 100, and in
    // the next row -5 in 1 to 100 becomes 1.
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
    // The slider counts in steps, not in values. These comparisons hold because the step of
    // oneInteger() is 1; with a step of 5 the value 65 sits at position 13.
    QCOMPARE(slider->minimum(), min);
    QCOMPARE(slider->maximum(), max);
    QCOMPARE(slider->value(), shown);
    QCOMPARE(dialog.settings().integer(0), shown);
    QAbstractSpinBox* number = numberBox(dialog);
    QVERIFY(number);
    QCOMPARE(number->text(), QString::number(shown));
}

void TestParameterDialog::layout()
{
    ParameterDialog dialog("Morlify", oneInteger("Value", 1, 100), {25});
    QCOMPARE(dialog.windowTitle(), QString("Morlify"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    QVERIFY(grid);
    // Hides the member function of the same name, using the grid that was just checked.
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
    auto* box = qobject_cast<QSpinBox*>(widgetAt(0, 2));
    QVERIFY(box);
    QCOMPARE(box->minimum(), 1);
    QCOMPARE(box->maximum(), 100);
    QCOMPARE(box->value(), 25);
    auto* ok = qobject_cast<QPushButton*>(widgetAt(0, 3));
    auto* cancel = qobject_cast<QPushButton*>(widgetAt(1, 3));
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(cancel->text(), QString("Cancel"));
    // One parameter fills only row 0. Below it there is just Cancel in column 3, so a second row
    // or an unrequested "Preview" box would show up here.
    for (int column = 0; column < 3; ++column)
        QVERIFY(!widgetAt(1, column));
}

void TestParameterDialog::draggingUpdatesNumber()
{
    ParameterDialog dialog("Morlelure", oneInteger("Value", -100, 100), {50});
    // The width leaves room for five moves of 15 pixels to the left without reaching the minimum,
    // where the value would stop falling. Even if the groove took all 500 pixels, a move would be
    // worth 15 * 200 / 500 = 6 units, enough to change the value.
    dialog.resize(500, dialog.sizeHint().height());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSlider* slider = dialog.findChild<QSlider*>();
    QAbstractSpinBox* number = numberBox(dialog);

    // The option is filled in by hand because QSlider::initStyleOption() is protected. The style
    // needs the range and the position to tell where the handle is, and the press has to land on
    // the handle: elsewhere on the groove it would not start a drag.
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
        // No button causes a move, hence NoButton, while the held left button goes into the state
        // that follows. sendEvent() delivers at once, so the number can be compared on the next
        // line.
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
    // The loop above compares only neighbouring moves; this ties the first one to the start value
    // of 50.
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
    // No button is clicked in this case: buttons() closes the window itself, which has to count as
    // Cancel.
    QTest::newRow("closed") << QString() << int(QDialog::Rejected);
}

void TestParameterDialog::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    ParameterDialog dialog("Morlelate", oneInteger("Size", 4, 100), {16});
    // exec() does not return until the dialog is finished, so the answer has to be arranged before
    // it is called.
    testutil::answerNextModal([button](QWidget* modal) {
        QSlider* slider = modal->findChild<QSlider*>();
        // From 16, Right adds one step and Page Up ten: 16 + 1 + 10 = 27.
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_PageUp);
        for (QPushButton* push : modal->findChildren<QPushButton*>())
            if (push->text() == button)
                QTest::mouseClick(push, Qt::LeftButton);
        if (button.isEmpty())
            modal->close();
    });
    QCOMPARE(dialog.exec(), result);
    // The changed value is expected after Cancel and after closing too. settings() reports what
    // the controls hold, so a caller must look at the result of exec() before using it.
    QCOMPARE(dialog.settings().integer(0), 27);
}

// Each kind in its own row, under OK and Cancel's column; the "Preview" box
// under the rows; every row starting at its value.
void TestParameterDialog::rowsOfEveryKind()
{
    // Every value differs from its default in everyKind(), so a row that started at the default
    // would be caught.
    ParameterDialog dialog("Tinge", everyKind(), {20, 1.5, true, 1, QColor(Qt::blue)});
    dialog.addPreviewBox(true);
    QCOMPARE(dialog.windowTitle(), QString("Tinge"));
    // Reads a label or a number box, whichever is in the cell. The fallback text turns an empty or
    // unexpected cell into a readable mismatch instead of a crash.
    const auto text = [&dialog](int row, int column) {
        QWidget* widget = widgetAt(dialog, row, column);
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text();
        if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
            return box->text();
        return QString("(no label)");
    };
    QCOMPARE(text(0, 0), QString("Radius"));
    QVERIFY(qobject_cast<QSlider*>(widgetAt(dialog, 0, 1)));
    QCOMPARE(text(0, 2), QString("20"));
    QCOMPARE(text(1, 0), QString("Strength"));
    QVERIFY(qobject_cast<QSlider*>(widgetAt(dialog, 1, 1)));
    QCOMPARE(text(1, 2), QString("1.50"));

    auto* keep = qobject_cast<QCheckBox*>(widgetAt(dialog, 2, 0));
    QVERIFY(keep);
    QCOMPARE(keep->text(), QString("Keep edges"));
    QVERIFY(keep->isChecked());
    // The same widget in columns 0 and 2 means that the check box spans the row; it needs no
    // separate caption.
    QCOMPARE(widgetAt(dialog, 2, 2), keep);

    QCOMPARE(text(3, 0), QString("Edge"));
    auto* edge = qobject_cast<QComboBox*>(widgetAt(dialog, 3, 1));
    QVERIFY(edge);
    QCOMPARE(edge->count(), 3);
    QCOMPARE(edge->itemText(0), QString("Clamp"));
    QCOMPARE(edge->itemText(2), QString("Mirror"));
    QCOMPARE(edge->currentIndex(), 1);

    QCOMPARE(text(4, 0), QString("Tint"));
    QVERIFY(qobject_cast<QPushButton*>(widgetAt(dialog, 4, 1)));
    QCOMPARE(swatchColour(widgetAt(dialog, 4, 1)), QColor(Qt::blue));

    auto* preview = qobject_cast<QCheckBox*>(widgetAt(dialog, 5, 0));
    QVERIFY(preview);
    QCOMPARE(preview->text(), QString("Preview"));
    QVERIFY(dialog.isPreviewOn());
    auto* ok = qobject_cast<QPushButton*>(widgetAt(dialog, 0, 3));
    auto* cancel = qobject_cast<QPushButton*>(widgetAt(dialog, 1, 3));
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(cancel->text(), QString("Cancel"));

    const FilterSettings settings = dialog.settings();
    // Five values although six rows are on show: the "Preview" box is read through isPreviewOn()
    // and is not part of the settings.
    QCOMPARE(settings.count(), 5);
    QCOMPARE(settings.integer(0), 20);
    QCOMPARE(settings.real(1), 1.5);
    QCOMPARE(settings.isOn(2), true);
    QCOMPARE(settings.choice(3), 1);
    QCOMPARE(settings.colour(4), QColor(Qt::blue));
}

void TestParameterDialog::startValuesAreBounded_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<double>("strength");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("shownRadius");
    QTest::addColumn<double>("shownStrength");
    QTest::addColumn<int>("shownEdge");
    QTest::newRow("inside, on a step") << 35 << 1.75 << 2 << 35 << 1.75 << 2;
    QTest::newRow("above the range, past the last choice") << 180 << 2.6 << 7 << 100 << 2.0 << 2;
    QTest::newRow("below the range, before the first choice") << -3 << 0.1 << -1 << 0 << 0.5 << 0;
    // Values go to the nearest step: 22 / 5 = 4.4 gives 4 steps, so 20, and 1.37 / 0.25 = 5.48
    // gives 5 steps, so 1.25.
    QTest::newRow("between steps, nearer the lower") << 22 << 1.37 << 0 << 20 << 1.25 << 0;
    // Just past the halfway point: 23 / 5 = 4.6 gives 5 steps, so 25, and 1.38 / 0.25 = 5.52 gives
    // 6 steps, so 1.5.
    QTest::newRow("between steps, nearer the upper") << 23 << 1.38 << 1 << 25 << 1.5 << 1;
}

// The value a row starts at, read back and shown, is one the parameter takes.
void TestParameterDialog::startValuesAreBounded()
{
    QFETCH(int, radius);
    QFETCH(double, strength);
    QFETCH(int, edge);
    QFETCH(int, shownRadius);
    QFETCH(double, shownStrength);
    QFETCH(int, shownEdge);
    ParameterDialog dialog("Tinge", everyKind(), {radius, strength, false, edge, QColor(Qt::red)});
    const FilterSettings settings = dialog.settings();
    QCOMPARE(settings.integer(0), shownRadius);
    QCOMPARE(settings.real(1), shownStrength);
    QCOMPARE(settings.choice(3), shownEdge);
    QCOMPARE(static_cast<QAbstractSpinBox*>(widgetAt(dialog, 0, 2))->text(), QString::number(shownRadius));
    // Formatted with two decimals like the box, since a plain conversion of 2.0 would give "2" and
    // not "2.00".
    QCOMPARE(static_cast<QAbstractSpinBox*>(widgetAt(dialog, 1, 2))->text(), QString::number(shownStrength, 'f', 2));
    QCOMPARE(static_cast<QComboBox*>(widgetAt(dialog, 3, 1))->currentIndex(), shownEdge);
}

// Keys move a number by its step (a page by ten steps); every change is
// announced once, with all the values; a colour comes from a colour dialog,
// whose Cancel keeps the colour.
void TestParameterDialog::controlsChangeTheSettings()
{
    ParameterDialog dialog("Tinge", everyKind(), {20, 1.5, false, 0, QColor(Qt::red)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    int announced = 0;
    FilterSettings last;
    // Connected after the dialog is built and shown, so that only the changes made below are
    // counted.
    connect(&dialog, &ParameterDialog::settingsChanged, this, [&](const FilterSettings& settings) {
        ++announced;
        last = settings;
    });
    QWidget* radius = widgetAt(dialog, 0, 1);
    QTest::keyClick(radius, Qt::Key_Right);
    QCOMPARE(last.integer(0), 25);
    // Ten steps of 5 on top of 25 make 75.
    QTest::keyClick(radius, Qt::Key_PageUp);
    QCOMPARE(last.integer(0), 75);
    QCOMPARE(static_cast<QAbstractSpinBox*>(widgetAt(dialog, 0, 2))->text(), QString("75"));
    QWidget* strength = widgetAt(dialog, 1, 1);
    QTest::keyClick(strength, Qt::Key_Right);
    QCOMPARE(last.real(1), 1.75);
    QTest::keyClick(strength, Qt::Key_Left);
    QTest::keyClick(strength, Qt::Key_Left);
    QCOMPARE(last.real(1), 1.25);
    QCOMPARE(static_cast<QAbstractSpinBox*>(widgetAt(dialog, 1, 2))->text(), QString("1.25"));
    QTest::keyClick(widgetAt(dialog, 2, 0), Qt::Key_Space);
    QCOMPARE(last.isOn(2), true);
    // Down on a closed combo box selects the next entry without opening the list.
    QTest::keyClick(widgetAt(dialog, 3, 1), Qt::Key_Down);
    QCOMPARE(last.choice(3), 1);

    const QColor chosen(10, 200, 30);
    for (bool accept : {true, false}) {
        // Armed before the click that opens the colour dialog. The first round opens on red and
        // accepts the new colour; the second must open on that colour, and its white is dropped by
        // the rejection.
        testutil::answerNextModal([&](QWidget* modal) {
            auto* colours = qobject_cast<QColorDialog*>(modal);
            QVERIFY(colours);
            QCOMPARE(colours->currentColor(), accept ? QColor(Qt::red) : chosen);
            colours->setCurrentColor(accept ? chosen : QColor(Qt::white));
            if (accept)
                colours->accept();
            else
                colours->reject();
        });
        QTest::mouseClick(widgetAt(dialog, 4, 1), Qt::LeftButton);
    }
    QCOMPARE(swatchColour(widgetAt(dialog, 4, 1)), chosen);
    // Two changes of the radius, three of the strength, one each of the check box and the choice,
    // and the accepted colour make 8. The rejected colour adds none, and a slider and its number
    // box must not both announce the same change.
    QCOMPARE(announced, 8);
    QVERIFY(last == dialog.settings());
    const FilterSettings settings = dialog.settings();
    QCOMPARE(settings.integer(0), 75);
    QCOMPARE(settings.real(1), 1.25);
    QCOMPARE(settings.isOn(2), true);
    QCOMPARE(settings.choice(3), 1);
    QCOMPARE(settings.colour(4), chosen);
}

// Typing a value moves the slider to its step; moving the slider shows its
// value in the box; both announce the value.
void TestParameterDialog::spinBoxAndSliderFollowEachOther()
{
    ParameterDialog dialog("Tinge", everyKind(), {20, 1.5, false, 0, QColor(Qt::red)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FilterSettings last;
    connect(&dialog, &ParameterDialog::settingsChanged, this, [&](const FilterSettings& settings) { last = settings; });
    auto* radiusBox = qobject_cast<QSpinBox*>(widgetAt(dialog, 0, 2));
    auto* radius = qobject_cast<QSlider*>(widgetAt(dialog, 0, 1));
    QVERIFY(radiusBox && radius);
    QCOMPARE(radiusBox->singleStep(), 5);
    radiusBox->selectAll();
    QTest::keyClicks(radiusBox, "65");
    // Still the empty settings from the declaration: typed digits announce nothing until they are
    // committed, so the intermediate 6 of 65 is not sent out.
    QCOMPARE(last.count(), 0);
    // Enter takes the value and is the dialog's OK, not the colour button's.
    QTest::keyClick(radiusBox, Qt::Key_Enter);
    // 65 in steps of 5 is position 13.
    QCOMPARE(radius->value(), 13);
    QCOMPARE(last.integer(0), 65);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepting only hides the dialog, so its controls can still be used. One position down is 12,
    // which is 60.
    QTest::keyClick(radius, Qt::Key_Left);
    QCOMPARE(radiusBox->value(), 60);
    QCOMPARE(last.integer(0), 60);

    auto* strengthBox = qobject_cast<QDoubleSpinBox*>(widgetAt(dialog, 1, 2));
    auto* strength = qobject_cast<QSlider*>(widgetAt(dialog, 1, 1));
    QVERIFY(strengthBox && strength);
    QCOMPARE(strengthBox->decimals(), 2);
    QCOMPARE(strengthBox->minimum(), 0.5);
    QCOMPARE(strengthBox->maximum(), 2.0);
    // An arrow key in the box announces its value without Enter, unlike typed digits. 1.5 becomes
    // 1.75, which is position 1.75 / 0.25 = 7.
    QTest::keyClick(strengthBox, Qt::Key_Up);
    QCOMPARE(last.real(1), 1.75);
    QCOMPARE(strength->value(), 7);
    // Home goes to the slider's lowest position, which must stand for the minimum of 0.5 and not
    // for zero.
    QTest::keyClick(strength, Qt::Key_Home);
    QCOMPARE(strengthBox->text(), QString("0.50"));
    QCOMPARE(last.real(1), 0.5);
}

// Reset puts every row back to its parameter's default, and announces it.
void TestParameterDialog::resetGivesTheDefaults()
{
    // All five start values differ from the defaults, so each row has something to reset.
    ParameterDialog dialog("Tinge", everyKind(), {40, 2.0, true, 2, QColor(Qt::blue)});
    FilterSettings last;
    connect(&dialog, &ParameterDialog::settingsChanged, this, [&](const FilterSettings& settings) { last = settings; });
    QPushButton* reset = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Reset")
            reset = button;
    QVERIFY(reset);
    // The button was found by its text; this fixes its place under Cancel.
    QCOMPARE(widgetAt(dialog, 2, 3), reset);
    QTest::mouseClick(reset, Qt::LeftButton);
    const FilterSettings defaults = FilterSettings::defaults(everyKind());
    QCOMPARE(dialog.settings(), defaults);
    QCOMPARE(last, defaults);
    QCOMPARE(static_cast<QSpinBox*>(widgetAt(dialog, 0, 2))->value(), 10);
    // The default strength of 1.0 is 1.0 / 0.25 = 4 steps.
    QCOMPARE(static_cast<QSlider*>(widgetAt(dialog, 1, 1))->value(), 4);
    QVERIFY(!static_cast<QCheckBox*>(widgetAt(dialog, 2, 0))->isChecked());
    QCOMPARE(static_cast<QComboBox*>(widgetAt(dialog, 3, 1))->currentIndex(), 0);
    QCOMPARE(swatchColour(widgetAt(dialog, 4, 1)), QColor(Qt::red));
}

// A parameter the dialog does not ask keeps its value, given or none.
void TestParameterDialog::unaskedParameterHasNoRow()
{
    const std::vector<FilterParameter> parameters = {FilterParameter::integer("Amount", "amount", 0, 100, 10),
                                                     FilterParameter::optionalInteger("Seed", "seed", 0, 1000)};
    // An invalid QVariant stands for no value, which the optional parameter may have; it must not
    // come back as 0.
    for (const QVariant& seed : {QVariant(77), QVariant()}) {
        ParameterDialog dialog("Noise", parameters, {30, seed});
        QCOMPARE(dialog.findChildren<QSlider*>().size(), qsizetype(1));
        QCOMPARE(dialog.findChildren<QSpinBox*>().size(), qsizetype(1));
        QVERIFY(!widgetAt(dialog, 1, 0));
        // Changes the row that is asked, so that the settings read next combine a new value with
        // the untouched one.
        QTest::keyClick(dialog.findChild<QSlider*>(), Qt::Key_Right);
        QCOMPARE(dialog.settings().integer(0), 31);
        // The seed keeps index 1 although it has no row, so indexes follow the parameter list and
        // not the visible rows.
        QCOMPARE(dialog.settings().value(1), seed);
    }
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestParameterDialog)
#include "tst_shell_parameterdialog.moc"
