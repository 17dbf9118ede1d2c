/*
 * Keeps four boxes, two in pixels and two in percent, showing one size. An edit in one of them is
 * turned into pixels and goes to widthEdited() or heightEdited(), which finds the other side, then
 * to showSize(), which writes the boxes with their signals blocked. Ratios are taken from the
 * original size, not from the last one shown, so rounding does not build up over several edits.
 */
#include "resizedialog.h"

#include "roundhalfup.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

QDoubleSpinBox* percent_box(QWidget* parent, int side)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    // The upper bound is the percentage that gives maxSide: for a side of 1000 it is 1677721.6.
    // The max() keeps a side of 0 from dividing by zero.
    box->setRange(0, 100.0 * SizeDialog::maxSide / std::max(1, side));
    box->setSuffix(QStringLiteral(" %"));
    box->setValue(100);
    return box;
}

// `value` rounded halves up, held within a spin box's range.
int to_side(double value)
{
    // Clamped while still a double, because converting one that int cannot hold is undefined.
    return int(std::clamp(round_half_up(value), 0.0, double(SizeDialog::maxSide)));
}

} // namespace

ResizeDialog::ResizeDialog(const QSize& current, QWidget* parent)
    : SizeDialog(tr("Resize Image"), current, parent)
    , original(current.expandedTo(QSize(1, 1)))
    , widthPercent(percent_box(this, current.width()))
    , heightPercent(percent_box(this, current.height()))
    , keepAspect(new QCheckBox(tr("Keep aspect ratio"), this))
{
    grid()->addWidget(widthPercent, 0, 2);
    grid()->addWidget(heightPercent, 1, 2);
    keepAspect->setChecked(true);
    grid()->addWidget(keepAspect, nextRow(), 0, 1, 3);

    connect(widthBox, &QSpinBox::valueChanged, this, [this](int width) { widthEdited(width, widthBox); });
    connect(heightBox, &QSpinBox::valueChanged, this, [this](int height) { heightEdited(height, heightBox); });
    connect(widthPercent, &QDoubleSpinBox::valueChanged, this, [this](double percent) {
        widthEdited(to_side(percent * original.width() / 100), widthPercent);
    });
    connect(heightPercent, &QDoubleSpinBox::valueChanged, this, [this](double percent) {
        heightEdited(to_side(percent * original.height() / 100), heightPercent);
    });
}

void ResizeDialog::widthEdited(int width, const QObject* edited)
{
    // With an original of 800 x 600, a width of 401 gives 300.75, so a height of 301.
    const int height = keepAspect->isChecked() ? to_side(double(width) * original.height() / original.width())
                                               : heightBox->value();
    showSize(QSize(width, height), edited);
}

void ResizeDialog::heightEdited(int height, const QObject* edited)
{
    const int width = keepAspect->isChecked() ? to_side(double(height) * original.width() / original.height())
                                              : widthBox->value();
    showSize(QSize(width, height), edited);
}

void ResizeDialog::showSize(const QSize& size, const QObject* edited)
{
    setImageSize(size);
    const QSignalBlocker blockWidth(widthPercent);
    const QSignalBlocker blockHeight(heightPercent);
    // The percent box being edited keeps what was typed: 33.33 % of 100 pixels is 33 pixels, and
    // writing that back would turn the entry into 33.00.
    if (edited != widthPercent)
        widthPercent->setValue(100.0 * size.width() / original.width());
    if (edited != heightPercent)
        heightPercent->setValue(100.0 * size.height() / original.height());
    sizeChanged();
}
