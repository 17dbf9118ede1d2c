#pragma once

// Drags over a canvas with real mouse events, in image pixels.

#include "canvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QtTest>

#include <vector>

namespace canvasdrag {

// The widget position over image pixel `pixel` (the canvas at any zoom).
inline QPoint over(const Canvas* canvas, const QPoint& pixel)
{
    return canvas->imageToWidget(pixel).toPoint();
}

// A move to `pos` with `buttons` held and `modifiers`, as the window system sends it.
inline void move(Canvas* canvas, const QPoint& pos, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(canvas->mapToGlobal(pos)), Qt::NoButton, buttons,
                      modifiers);
    QApplication::sendEvent(canvas, &event);
}

// Presses `button` over the first pixel, moves through the others, releases
// over the last; `modifiers` are held throughout.
inline void drag(Canvas* canvas, const std::vector<QPoint>& pixels, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(canvas, button, modifiers, over(canvas, pixels.front()));
    for (size_t i = 1; i < pixels.size(); ++i)
        move(canvas, over(canvas, pixels[i]), button, modifiers);
    QTest::mouseRelease(canvas, button, modifiers, over(canvas, pixels.back()));
}

// The pixels where two pictures of one size differ.
inline std::vector<QPoint> changed_pixels(const QImage& before, const QImage& after)
{
    std::vector<QPoint> changed;
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x)
            if (a[x] != b[x])
                changed.emplace_back(x, y);
    }
    return changed;
}

} // namespace canvasdrag
