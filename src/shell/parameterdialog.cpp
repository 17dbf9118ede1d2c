/*
 * Builds a row of controls for each parameter that is asked and keeps a set of settings in step
 * with them. The row builders start from the caller's values, and later edits go through change(),
 * which stores the value under the parameter's index and emits the settings. Each row also leaves
 * a function in resets, which the Reset button runs to bring back the defaults. The preview box
 * and the histogram are added on request, below the rows.
 */
#include "parameterdialog.h"

#include "histogramview.h"
#include "swatchicon.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

namespace {

QString translated(const char* text)
{
    // The texts are looked up in the "Filter" context, not in this class's own, so their
    // translations must be filed there.
    return QCoreApplication::translate("Filter", text);
}

// The slider of a number counts its steps from zero: position p is the value
// p * step. Rounding slack keeps a bound that is a whole number of steps
// (0.3 for a step of 0.1) inside the range.
int first_position(const FilterParameter& parameter)
{
    // A minimum between two steps moves inward: 0.25 with a step of 0.1 gives position 3, the
    // value 0.3.
    return int(std::ceil(parameter.minimum / parameter.step - 1e-9));
}

int last_position(const FilterParameter& parameter)
{
    // In floating point 0.3 / 0.1 comes out just below 3, and without the slack floor() would drop
    // the last step.
    return int(std::floor(parameter.maximum / parameter.step + 1e-9));
}

QVariant value_at(const FilterParameter& parameter, int position)
{
    // Integer parameters get a QVariant holding an int, so that the settings keep the parameter's
    // own type.
    if (parameter.kind == FilterParameter::Kind::Integer)
        return int(std::lround(position * parameter.step));
    return position * parameter.step;
}

// The decimals that show every multiple of `step`, at most six.
int decimals_of(double step)
{
    int decimals = 0;
    // Multiplies by ten until the step is whole within the tolerance: 0.25 becomes 2.5, then 25,
    // which gives two decimals. A whole step gives none.
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9; scaled *= 10)
        ++decimals;
    return decimals;
}

} // namespace

ParameterDialog::ParameterDialog(const QString& title, const std::vector<FilterParameter>& parameters,
                                 const FilterSettings& values, QWidget* parent)
    : QDialog(parent)
    , grid(new QGridLayout(this))
    , current(values)
    , rowCount(int(parameters.size()))
{
    setWindowTitle(title);
    for (int row = 0; row < rowCount; ++row) {
        const FilterParameter& parameter = parameters[size_t(row)];
        // A skipped parameter keeps the caller's value in current. Its grid row stays unused,
        // because row is also the index under which settings are stored and must not be
        // renumbered.
        if (!parameter.asked)
            continue;
        switch (parameter.kind) {
        case FilterParameter::Kind::Integer:
        case FilterParameter::Kind::Real:
            addNumberRow(row, parameter);
            break;
        case FilterParameter::Kind::YesNo:
            addYesNoRow(row, parameter);
            break;
        case FilterParameter::Kind::Choice:
            addChoiceRow(row, parameter);
            break;
        case FilterParameter::Kind::Colour:
            addColourRow(row, parameter);
            break;
        }
    }

    // Enter in a spin box accepts the dialog, whichever button was made first.
    QPushButton* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The rows use columns 0 to 2, which leaves column 3 to the buttons.
    grid->addWidget(ok, 0, 3);
    grid->addWidget(cancel, 1, 3);
    // Empty when no parameter was asked, and then there is nothing to reset.
    if (!resets.empty()) {
        QPushButton* resetButton = new QPushButton(tr("Reset"), this);
        connect(resetButton, &QPushButton::clicked, this, &ParameterDialog::reset);
        grid->addWidget(resetButton, 2, 3);
    }
}

void ParameterDialog::reset()
{
    // Each row that differs from its default emits settingsChanged() on its own, so one reset can
    // signal several times; rows already at their default stay silent.
    for (const std::function<void()>& resetRow : resets)
        resetRow();
}

ParameterDialog::~ParameterDialog() = default;

void ParameterDialog::change(int row, const QVariant& value)
{
    // Stored before the signal, so that a receiver gets the new value along with those of the
    // other rows.
    current.set(row, value);
    emit settingsChanged(current);
}

// Caption, slider, spin box. The slider counts steps; the spin box shows the
// value, whole or with the step's decimals, and a value typed in it moves the
// slider once it is entered (not at every key, which would start a preview
// of each partial number).
void ParameterDialog::addNumberRow(int row, const FilterParameter& parameter)
{
    QSlider* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(first_position(parameter), last_position(parameter));
    slider->setMinimumWidth(160);
    QAbstractSpinBox* box;
    std::function<void(const QVariant&)> show;
    if (parameter.kind == FilterParameter::Kind::Integer) {
        auto* spin = new QSpinBox(this);
        // Taken from the slider's ends rather than the parameter's bounds, so that both controls
        // cover the same values.
        spin->setRange(int(value_at(parameter, slider->minimum()).toInt()),
                       int(value_at(parameter, slider->maximum()).toInt()));
        spin->setSingleStep(int(parameter.step));
        spin->setKeyboardTracking(false);
        // The box changes the settings only through the slider. With a step of 5, entering 13
        // while the slider is at 0 moves it to position 3, and its signal writes 15 back into the
        // box.
        connect(spin, &QSpinBox::valueChanged, slider,
                [slider, parameter](int value) { slider->setValue(int(std::lround(value / parameter.step))); });
        show = [spin](const QVariant& value) {
            // Without the blocker, writing the slider's value into the box would signal the slider
            // again.
            const QSignalBlocker blocker(spin);
            spin->setValue(value.toInt());
        };
        box = spin;
    } else {
        auto* spin = new QDoubleSpinBox(this);
        // Set before the range and the value, which a QDoubleSpinBox rounds to its current number
        // of decimals.
        spin->setDecimals(decimals_of(parameter.step));
        spin->setRange(value_at(parameter, slider->minimum()).toDouble(),
                       value_at(parameter, slider->maximum()).toDouble());
        spin->setSingleStep(parameter.step);
        spin->setKeyboardTracking(false);
        connect(spin, &QDoubleSpinBox::valueChanged, slider,
                [slider, parameter](double value) { slider->setValue(int(std::lround(value / parameter.step))); });
        show = [spin](const QVariant& value) {
            const QSignalBlocker blocker(spin);
            spin->setValue(value.toDouble());
        };
        box = spin;
    }
    // Clamped into the range by the slider; shown even when no change is signalled.
    slider->setValue(int(std::lround(current.real(row) / parameter.step)));
    // The slider is not connected yet, so the snapped value is stored by hand and nothing is
    // emitted. Within the range, 0.37 with a step of 0.1 goes to position 4 and is stored as 0.4.
    current.set(row, value_at(parameter, slider->value()));
    show(current.value(row));
    // The box is updated before change(), so it already shows the value when settingsChanged()
    // goes out. The parameter is captured by value, as the caller's vector need not outlive the
    // constructor.
    connect(slider, &QSlider::valueChanged, this, [this, row, parameter, show](int position) {
        const QVariant value = value_at(parameter, position);
        show(value);
        change(row, value);
    });
    resets.push_back([slider, parameter]() {
        slider->setValue(int(std::lround(parameter.defaultValue.toDouble() / parameter.step)));
    });

    grid->addWidget(new QLabel(translated(parameter.label), this), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(box, row, 2);
}

void ParameterDialog::addYesNoRow(int row, const FilterParameter& parameter)
{
    QCheckBox* box = new QCheckBox(translated(parameter.label), this);
    box->setChecked(current.isOn(row));
    // Stored directly, since the box is connected only on the next line; opening the dialog thus
    // emits no change.
    current.set(row, box->isChecked());
    connect(box, &QCheckBox::toggled, this, [this, row](bool on) { change(row, on); });
    resets.push_back([box, parameter]() { box->setChecked(parameter.defaultValue.toBool()); });
    grid->addWidget(box, row, 0, 1, 3);
}

void ParameterDialog::addChoiceRow(int row, const FilterParameter& parameter)
{
    QComboBox* combo = new QComboBox(this);
    for (const char* choice : parameter.choices)
        combo->addItem(translated(choice));
    // An index outside the list goes to the nearest entry: with three choices, 7 becomes 2 and -1
    // becomes 0. The next line stores the corrected index.
    combo->setCurrentIndex(qBound(0, current.choice(row), combo->count() - 1));
    current.set(row, combo->currentIndex());
    connect(combo, &QComboBox::currentIndexChanged, this, [this, row](int index) { change(row, index); });
    resets.push_back([combo, parameter]() { combo->setCurrentIndex(parameter.defaultValue.toInt()); });
    grid->addWidget(new QLabel(translated(parameter.label), this), row, 0);
    grid->addWidget(combo, row, 1, 1, 2);
}

// The button shows the colour as its icon; a colour dialog cancelled keeps it.
void ParameterDialog::addColourRow(int row, const FilterParameter& parameter)
{
    const QString caption = translated(parameter.label);
    QPushButton* button = new QPushButton(this);
    // Keeps Enter with OK even while this button has the focus.
    button->setAutoDefault(false);
    button->setIcon(swatch_icon(current.colour(row)));
    connect(button, &QPushButton::clicked, this, [this, row, button, caption]() {
        const QColor chosen = QColorDialog::getColor(current.colour(row), this, caption);
        if (!chosen.isValid())
            return;
        button->setIcon(swatch_icon(chosen));
        change(row, chosen);
    });
    resets.push_back([this, row, button, parameter]() {
        const QColor colour = parameter.defaultValue.value<QColor>();
        button->setIcon(swatch_icon(colour));
        // The other controls stay silent when set to the value they already have. A button holds
        // no value, so the comparison is made here.
        if (current.colour(row) != colour)
            change(row, colour);
    });
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(button, row, 1, 1, 2);
}

// Under the rows (beside Cancel when there is one).
void ParameterDialog::addPreviewBox(bool on)
{
    // A second call changes nothing, not even the check mark.
    if (previewBox)
        return;
    previewBox = new QCheckBox(tr("Preview"), this);
    // Set before the connection, so the starting state does not emit previewToggled().
    previewBox->setChecked(on);
    connect(previewBox, &QCheckBox::toggled, this, &ParameterDialog::previewToggled);
    // Rows are numbered from 0, so rowCount is the first grid row below them, counting parameters
    // that are not asked.
    grid->addWidget(previewBox, rowCount, 0, 1, 3);
}

// Under the rows and the preview box, across the dialog.
void ParameterDialog::addHistogram(const ChannelHistograms& histograms)
{
    // The first histogram stays; later calls do not replace its data.
    if (histogram)
        return;
    histogram = new HistogramView(histograms, this);
    grid->addWidget(histogram, rowCount + 1, 0, 1, 4);
}

bool ParameterDialog::isPreviewOn() const
{
    // Also false when no preview box was added.
    return previewBox && previewBox->isChecked();
}
