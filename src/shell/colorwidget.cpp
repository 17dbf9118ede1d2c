/*
 * Holds one colour, paints itself with it and lets a left click replace it through the colour
 * dialog. Changes go through setColor(), which stores, announces and repaints.
 */
#include "colorwidget.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

ColorWidget::ColorWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // No receiver can be connected yet, so the starting colour has to be read with color().
    setColor(Qt::darkGreen);
    setMaximumSize(64, 64);
}

ColorWidget::~ColorWidget() = default;

// Announces every call, also when the colour stays the same.
void ColorWidget::setColor(const QColor& c)
{
    currentColor = c;
    emit colorChanged(currentColor);
    update();
}

QColor ColorWidget::color() const
{
    return currentColor;
}

void ColorWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QColor chosen = QColorDialog::getColor(currentColor, this, tr("Select Color"));
    // A cancelled dialog returns an invalid colour.
    if (chosen.isValid())
        setColor(chosen);
}

void ColorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(0, 0, width(), height(), currentColor);
}
