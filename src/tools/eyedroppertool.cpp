#include "eyedroppertool.h"

#include "canvas.h"
#include "mainwindow.h"

#include <QCursor>

#include <cmath>

EyeDropperTool::EyeDropperTool() = default;

EyeDropperTool::~EyeDropperTool() = default;

void EyeDropperTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                     Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton)
        return;
    // Nearest pixel, halves rounded up; tested as doubles so that positions
    // far outside the image never overflow an int.
    const double x = std::floor(imagePos.x() + 0.5);
    const double y = std::floor(imagePos.y() + 0.5);
    const QImage& image = canvas->image();
    if (!(x >= 0 && y >= 0 && x < image.width() && y < image.height()))
        return;
    // pixel() hands out premultiplied formats as stored; convert the one pixel.
    const QRgb argb = image.copy(int(x), int(y), 1, 1).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    mainWindow->setDrawColor(QColor(qRed(argb), qGreen(argb), qBlue(argb)));
}

void EyeDropperTool::activeEvent(bool active)
{
    if (active)
        canvas->pushCursor(QCursor(Qt::CrossCursor));
    else
        canvas->popCursor();
}
