#pragma once

// Shared set-up of the canvas tests.

#include "canvas.h"
#include "maskbits.h"

#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include <memory>

// A canvas set up the way the main window does it: sized, initialised, shown
// as the child of a visible window (so resizes reach it at once), view reset.
struct CanvasFixture
{
    explicit CanvasFixture(const QSize& size, const QImage& image = QImage())
        : host(new QWidget)
        , canvas(image.isNull() ? new Canvas(host.get()) : new Canvas(image, host.get()))
    {
        host->resize(size.expandedTo(QSize(1, 1))); // a window without area is never exposed
        canvas->resize(size);
        canvas->init();
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            qWarning("canvas host window not exposed");
        canvas->resetView();
    }

    std::unique_ptr<QWidget> host;
    Canvas* canvas;
};

// An image of `size` in the canvas format, filled with `pixel`.
inline QImage filled_image(const QSize& size, quint32 pixel)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(pixel);
    return image;
}

// Sends one mouse event straight to the canvas, as the window system would.
inline void send_mouse(Canvas* canvas, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(canvas->mapToGlobal(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(canvas, &event);
}

// The number of selected pixels of `bits`.
inline int count_set(const QBitmap& bits)
{
    return MaskBits(bits).count();
}

// `bits` as a 1-bit picture that shows its selected pixels black and the
// others white, whatever colours the bitmap's own table gives them.
inline QImage mask_picture(const QBitmap& bits)
{
    const QList<QRgb> blackOnWhite = {QColor(Qt::white).rgb(), QColor(Qt::black).rgb()};
    QImage picture = MaskBits(bits).image();
    if (picture.colorTable() != blackOnWhite) // setting a table copies the pixels
        picture.setColorTable(blackOnWhite);
    return picture;
}
