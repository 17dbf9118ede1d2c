#include "parameterdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("Filter", text);
}

// The slider of a number counts its steps from zero: position p is the value
// p * step. Rounding slack keeps a bound that is a whole number of steps
// (0.3 for a step of 0.1) inside the range.
int first_position(const FilterParameter& parameter)
{
    return int(std::ceil(parameter.minimum / parameter.step - 1e-9));
}

int last_position(const FilterParameter& parameter)
{
    return int(std::floor(parameter.maximum / parameter.step + 1e-9));
}

QVariant value_at(const FilterParameter& parameter, int position)
{
    if (parameter.kind == FilterParameter::Kind::Integer)
        return int(std::lround(position * parameter.step));
    return position * parameter.step;
}

// The decimals that show every multiple of `step`, at most six.
int decimals_of(double step)
{
    int decimals = 0;
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9; scaled *= 10)
        ++decimals;
    return decimals;
}

QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(24, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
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

    QPushButton* ok = new QPushButton(tr("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, 0, 3);
    grid->addWidget(cancel, 1, 3);
}

ParameterDialog::~ParameterDialog() = default;

void ParameterDialog::change(int row, const QVariant& value)
{
    current.set(row, value);
    emit settingsChanged(current);
}

// Caption, slider, live value (at least 50 pixels wide).
void ParameterDialog::addNumberRow(int row, const FilterParameter& parameter)
{
    QSlider* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(first_position(parameter), last_position(parameter));
    QLabel* number = new QLabel(this);
    number->setMinimumWidth(50);
    const bool whole = parameter.kind == FilterParameter::Kind::Integer;
    const int decimals = decimals_of(parameter.step);
    const auto show = [number, whole, decimals](const QVariant& value) {
        number->setText(whole ? QString::number(value.toInt()) : QString::number(value.toDouble(), 'f', decimals));
    };
    // Clamped into the range by the slider; shown even when no change is signalled.
    slider->setValue(int(std::lround(current.real(row) / parameter.step)));
    current.set(row, value_at(parameter, slider->value()));
    show(current.value(row));
    connect(slider, &QSlider::valueChanged, this, [this, row, parameter, show](int position) {
        const QVariant value = value_at(parameter, position);
        show(value);
        change(row, value);
    });

    grid->addWidget(new QLabel(translated(parameter.label), this), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(number, row, 2);
}

void ParameterDialog::addYesNoRow(int row, const FilterParameter& parameter)
{
    QCheckBox* box = new QCheckBox(translated(parameter.label), this);
    box->setChecked(current.isOn(row));
    current.set(row, box->isChecked());
    connect(box, &QCheckBox::toggled, this, [this, row](bool on) { change(row, on); });
    grid->addWidget(box, row, 0, 1, 3);
}

void ParameterDialog::addChoiceRow(int row, const FilterParameter& parameter)
{
    QComboBox* combo = new QComboBox(this);
    for (const char* choice : parameter.choices)
        combo->addItem(translated(choice));
    combo->setCurrentIndex(qBound(0, current.choice(row), combo->count() - 1));
    current.set(row, combo->currentIndex());
    connect(combo, &QComboBox::currentIndexChanged, this, [this, row](int index) { change(row, index); });
    grid->addWidget(new QLabel(translated(parameter.label), this), row, 0);
    grid->addWidget(combo, row, 1, 1, 2);
}

// The button shows the colour as its icon; a colour dialog cancelled keeps it.
void ParameterDialog::addColourRow(int row, const FilterParameter& parameter)
{
    const QString caption = translated(parameter.label);
    QPushButton* button = new QPushButton(this);
    button->setIcon(swatch(current.colour(row)));
    connect(button, &QPushButton::clicked, this, [this, row, button, caption]() {
        const QColor chosen = QColorDialog::getColor(current.colour(row), this, caption);
        if (!chosen.isValid())
            return;
        button->setIcon(swatch(chosen));
        change(row, chosen);
    });
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(button, row, 1, 1, 2);
}

// Under the rows (beside Cancel when there is one).
void ParameterDialog::addPreviewBox(bool on)
{
    if (previewBox)
        return;
    previewBox = new QCheckBox(tr("Preview"), this);
    previewBox->setChecked(on);
    connect(previewBox, &QCheckBox::toggled, this, &ParameterDialog::previewToggled);
    grid->addWidget(previewBox, rowCount, 0, 1, 3);
}

bool ParameterDialog::isPreviewOn() const
{
    return previewBox && previewBox->isChecked();
}
