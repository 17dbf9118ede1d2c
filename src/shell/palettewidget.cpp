/*
 * Draws a fixed grid of colour swatches and reports clicks on them. Painting and clicking share
 * one numbering of the swatches: swatchRect() gives a number its place and swatchColor() its
 * colour, so what is drawn is what a click reports. Numbers from 28 on index the recent list,
 * which both of its setters keep within recentCount before they ask for a repaint.
 */
#include "palettewidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const int columns = 14;
const int classicRows = 2;
const int cell = 14;
// The gap between the classic rows and the recent row.
const int recentGap = 4;

} // namespace

PaletteWidget::PaletteWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Left click: drawing colour; right click: second colour"));
}

PaletteWidget::~PaletteWidget() = default;

const QList<QColor>& PaletteWidget::classicColors()
{
    static const QList<QColor> colors = {
        QColor(0, 0, 0),       QColor(128, 128, 128), QColor(128, 0, 0),     QColor(128, 128, 0),
        QColor(0, 128, 0),     QColor(0, 128, 128),   QColor(0, 0, 128),     QColor(128, 0, 128),
        QColor(128, 128, 64),  QColor(0, 64, 64),     QColor(0, 128, 255),   QColor(0, 64, 128),
        QColor(64, 0, 255),    QColor(128, 64, 0),    QColor(255, 255, 255), QColor(192, 192, 192),
        QColor(255, 0, 0),     QColor(255, 255, 0),   QColor(0, 255, 0),     QColor(0, 255, 255),
        QColor(0, 0, 255),     QColor(255, 0, 255),   QColor(255, 255, 128), QColor(0, 255, 128),
        QColor(128, 255, 255), QColor(128, 128, 255), QColor(255, 0, 128),   QColor(255, 128, 64),
    };
    return colors;
}

void PaletteWidget::setRecentColors(const QList<QColor>& colors)
{
    recent = colors.mid(0, recentCount);
    update();
}

void PaletteWidget::addRecentColor(const QColor& color)
{
    if (!color.isValid() || classicColors().contains(color))
        return;
    // Removed before it is prepended, so that a colour used again moves to the front instead of
    // filling two swatches.
    recent.removeAll(color);
    recent.prepend(color);
    // One removal is enough: the list held at most recentCount colours before this one was added.
    if (recent.size() > recentCount)
        recent.removeLast();
    update();
}

QRect PaletteWidget::swatchRect(int index) const
{
    // Index 15 is column 1 of row 1, at (14, 14).
    if (index < columns * classicRows)
        return QRect((index % columns) * cell, (index / columns) * cell, cell, cell);
    // Index 30 is the third recent swatch: r is 2, so it lies at x = 28 and y = 2 * 14 + 4 = 32.
    const int r = index - columns * classicRows;
    return QRect(r * cell, classicRows * cell + recentGap, cell, cell);
}

int PaletteWidget::swatchAt(const QPoint& pos) const
{
    for (int i = 0; i < columns * classicRows + recentCount; ++i)
        if (swatchRect(i).contains(pos))
            return i;
    // Reached in the gap above the recent row and to the right of its last swatch.
    return -1;
}

QColor PaletteWidget::swatchColor(int index) const
{
    // Takes the -1 of swatchAt(), so a press beside the swatches gets an invalid colour and
    // signals nothing.
    if (index < 0)
        return QColor();
    if (index < columns * classicRows)
        return classicColors().at(index);
    const int r = index - columns * classicRows;
    return r < recent.size() ? recent.at(r) : QColor();
}

QSize PaletteWidget::sizeHint() const
{
    // The extra pixel holds the right and bottom frame lines, which drawRect() puts just outside
    // the rectangle: 197 x 47 in all.
    return QSize(columns * cell + 1, (classicRows + 1) * cell + recentGap + 1);
}

QSize PaletteWidget::minimumSizeHint() const
{
    return sizeHint();
}

void PaletteWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
        return;
    const QColor color = swatchColor(swatchAt(e->position().toPoint()));
    if (color.isValid())
        emit colorClicked(color, e->button());
}

void PaletteWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor frame = palette().color(QPalette::Mid);
    for (int i = 0; i < columns * classicRows + recentCount; ++i) {
        const QRect r = swatchRect(i);
        const QColor color = swatchColor(i);
        if (color.isValid())
            painter.fillRect(r, color);
        // The frame is drawn for empty recent swatches too; neighbours share the line between
        // them.
        painter.setPen(frame);
        painter.drawRect(r);
    }
}
