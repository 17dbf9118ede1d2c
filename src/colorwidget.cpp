/*
 * Holds one colour, dark green until set; setColor() stores the new one, emits colorChanged and
 * schedules a repaint, even when the colour is unchanged.
 */
#include "colorwidget.h"

// Placeholder implementation: being replaced by the real swatch.
ColorWidget::ColorWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), currentColor(Qt::darkGreen) {}
ColorWidget::~ColorWidget() = default;
void ColorWidget::setColor(const QColor& c) { currentColor = c; emit colorChanged(c); update(); }
QColor ColorWidget::color() const { return currentColor; }
void ColorWidget::mousePressEvent(QMouseEvent*) {}
void ColorWidget::paintEvent(QPaintEvent*) {}
