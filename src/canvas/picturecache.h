#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QPainter;

// The picture part of a canvas repaint (the grey, the image through the view,
// a preview over it, the floating piece), kept as a frame of the widget's
// size, so that a repaint showing the same picture again (an ants tick, a
// tool's pointer preview) copies that frame instead of scaling the image once
// more. The frame is painted by the same code, in the paint device's own
// format, so it holds the pixels a direct repaint would give.
//
// A picture is kept only once it has been shown twice running: while it
// changes on every repaint (a brush stroke) each repaint paints directly, as
// without a cache, and no memory is spent.
class PictureCache
{
public:
    // Everything the picture part depends on. Images are told apart by
    // QImage::cacheKey(), which changes on every write access to them.
    struct Key
    {
        qint64 image = 0;
        QSize imageSize;
        QSize widgetSize;
        QRect window;
        qint64 preview = 0;
        QRect previewArea;
        qint64 piece = 0;
        QRect pieceRect;

        bool operator==(const Key& other) const
        {
            return image == other.image && imageSize == other.imageSize && widgetSize == other.widgetSize
                && window == other.window && preview == other.preview && previewArea == other.previewArea
                && piece == other.piece && pieceRect == other.pieceRect;
        }
    };

    // Paints the picture described by `key` onto `painter`, open on the
    // widget with no window or world transform set: from the kept frame when
    // it shows that picture, else through `paint`, which paints the picture
    // on the painter it is given (one without a window, covering the whole
    // widget). Painters on anything but a 32-bit raster image without
    // scaling (a high-DPI backing store, a printer) are always painted
    // through `paint`.
    void draw(QPainter& painter, const Key& key, const std::function<void(QPainter&)>& paint);
    // Forgets the frame and gives its memory back.
    void clear();

private:
    QImage frame;
    Key frameKey;
    // The format of the device the frame was painted for.
    QImage::Format frameFormat = QImage::Format_Invalid;
    bool frameValid = false;
    // The picture of the last repaint, kept or not.
    Key lastKey;
    bool hasLast = false;
};
