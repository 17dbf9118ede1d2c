/*
 * Fills pixels similar to the clicked one with a single premultiplied colour. A press picks the
 * seed and colour, fillRegion() marks the pixels in a one-bit image, and fill() paints them by one
 * of two routes, chosen by the size of the marked box and by whether there is a selection. Memory
 * failures come back as false, which the press handler reports through the host.
 */
#include "filltool.h"

#include "canvas.h"
#include "filledcopy.h"
#include "floodfill.h"
#include "marksimilarpixels.h"
#include "regionlayer.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <new>

FillTool::FillTool() = default;

FillTool::~FillTool() = default;

void FillTool::setTolerance(int tolerance)
{
    colourTolerance = std::clamp(tolerance, 0, 765);
    settingChanged();
}

void FillTool::setOpacity(int percent)
{
    fillOpacity = std::clamp(percent, 0, 100);
    settingChanged();
}

QRect FillTool::fillRegion(const QImage& image, const QPoint& seed, int tolerance, bool everywhere, QImage& region)
{
    if (everywhere) {
        // The seed's own 32-bit value is the reference colour, so the seed must lie inside the
        // image; the cast reads each pixel as one whole word.
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(seed.y()));
        return mark_similar_pixels(image, line[seed.x()], tolerance, region);
    }
    return flood_fill(image, seed, tolerance, region);
}

bool FillTool::fill(Document* document, const QPoint& seed, const QColor& colour, int tolerance, int opacity,
                    bool everywhere)
{
    const QImage& image = document->image();
    QImage region(image.size(), QImage::Format_MonoLSB);
    if (region.isNull())
        return false;
    // A new QImage holds undefined bits, and fillRegion() expects a cleared region.
    region.fill(0);
    QRect box;
    try {
        box = fillRegion(image, seed, tolerance, everywhere, region);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Marks outside the edit area stay in the region; cutting the box keeps them out of the
    // painting.
    box &= document->editArea();
    // Nothing to paint counts as success, so no low-memory message appears.
    if (box.isEmpty())
        return true;
    QColor painted = colour;
    // The opacity scales the colour's own alpha: opaque red at 20 % becomes alpha 51, and
    // premultiplied its red is 51 too.
    painted.setAlphaF(colour.alphaF() * opacity / 100.0);
    const QRgb premultiplied = qPremultiply(painted.rgba());
    // A fill over most of the picture: its step keeps the old layer whole,
    // about the memory its box's tiles would take, and the new layer is made
    // in one pass instead of the tiles being saved and a layer drawn.
    const QSize size = document->size();
    // It is the box that counts, not the marked pixels. In a 1000 × 800 picture a 700 × 600 box
    // qualifies (840,000 against 800,000), a 600 × 600 one does not (720,000). The products are
    // 64-bit because large sides would overflow an int.
    const bool most = 2 * qint64(box.width()) * box.height() >= qint64(size.width()) * size.height();
    if (most && document->selectionBounds().isEmpty()) {
        QImage filled = filled_copy(document->layerImage(), region, box, premultiplied);
        if (filled.isNull())
            return false;
        // Opened only once the filled copy exists, so a failed allocation leaves no step behind.
        DocumentEdit edit = document->edit(QRect());
        return edit.applyResult(std::move(filled), QPainter::CompositionMode_Source);
    }
    // The layer covers just the box, so it is drawn at the box's corner; it too is made before the
    // edit opens.
    const QImage layer = region_layer(region, box, premultiplied);
    if (layer.isNull())
        return false;
    DocumentEdit edit = document->edit(box);
    return edit.paint(box, [&](QPainter& painter) { painter.drawImage(box.topLeft(), layer); });
}

void FillTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button, Qt::MouseButtons,
                               Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    QPoint seed;
    // fill() needs a seed inside the picture, so a press elsewhere stops here.
    if (!pixelUnder(imagePos, canvas->document()->size(), &seed))
        return;
    const QColor colour = button == Qt::RightButton ? host->secondColor() : host->drawColor();
    if (!fill(canvas->document(), seed, colour, colourTolerance, fillOpacity, modifiers & Qt::ShiftModifier))
        host->showLowMemory();
}

void FillTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    int percent = 0;
    if (text == QLatin1String("["))
        setTolerance(colourTolerance - 1);
    else if (text == QLatin1String("]"))
        setTolerance(colourTolerance + 1);
    else if (opacityFromText(text, &percent))
        setOpacity(percent);
}

void FillTool::activeEvent(bool active)
{
    if (active) {
        canvas->pushCursor(QCursor(Qt::PointingHandCursor));
        host->setStatus(tr("Click to fill an area, Shift+click every similar pixel; [ and ] change the tolerance"));
    } else {
        canvas->popCursor();
        host->setStatus(QString());
    }
}

QString FillTool::settingText() const
{
    return tr("Fill tolerance %1 · %2 %").arg(colourTolerance).arg(fillOpacity);
}

QList<ToolOption> FillTool::options() const
{
    return {{QStringLiteral("tolerance"), tr("Tolerance"), ToolOption::Kind::Number, 0, 765}, opacityOption()};
}

QVariant FillTool::option(const QString& id) const
{
    if (id == QLatin1String("tolerance"))
        return colourTolerance;
    if (id == QLatin1String("opacity"))
        return fillOpacity;
    return QVariant();
}

// Values pass through the clamping setters, so a tolerance of 900 is kept as 765; unknown ids are
// ignored.
void FillTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("tolerance"))
        setTolerance(value.toInt());
    else if (id == QLatin1String("opacity"))
        setOpacity(value.toInt());
}
