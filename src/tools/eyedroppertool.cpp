/*
 * Turns the press position into a picture pixel and passes that pixel's colour to the host,
 * leaving the document unchanged. Presses outside the picture and other buttons do nothing.
 */
#include "eyedroppertool.h"

#include "canvas.h"

#include <QCursor>

EyeDropperTool::EyeDropperTool() = default;

EyeDropperTool::~EyeDropperTool() = default;

void EyeDropperTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                     Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const QImage& image = canvas->document()->image();
    QPoint pixel;
    if (!pixelUnder(imagePos, image.size(), &pixel))
        return;
    // pixel() hands out premultiplied formats as stored; convert the one pixel.
    const QRgb argb = image.copy(QRect(pixel, QSize(1, 1))).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    // Alpha is dropped here: half-transparent red, stored premultiplied as 128 in both alpha and
    // red, gives 255, 0, 0.
    const QColor colour(qRed(argb), qGreen(argb), qBlue(argb));
    if (button == Qt::RightButton)
        host->setSecondColor(colour);
    else
        host->setDrawColor(colour);
}

void EyeDropperTool::activeEvent(bool active)
{
    if (active)
        canvas->pushCursor(QCursor(Qt::CrossCursor));
    else
        canvas->popCursor();
}
