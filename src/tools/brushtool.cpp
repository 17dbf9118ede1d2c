/*
 * Stamps a tinted bitmap along a stroke that StrokeTool drives: prepareStroke() builds the stamp,
 * dabRect() tells which pixels a dab may touch and drawDab() paints it. The size is half the
 * stamp's edge throughout, so each drawing starts at the position minus the size. Keys, options
 * and resize() all change the size through setSize(), which keeps it in range.
 */
#include "brushtool.h"

#include "canvas.h"
#include "brushsizeafter.h"
#include "createbrush.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

const int minimumSize = 1;
const int maximumSize = 256;

} // namespace

BrushTool::BrushTool()
    : brushSize(15)
    , brushOpacity(100)
    , shape(QString(":/data/morl_bitmap.png"))
{
}

BrushTool::~BrushTool() = default;

void BrushTool::setOpacity(int percent)
{
    brushOpacity = percent;
    settingChanged();
}

void BrushTool::setSize(int size)
{
    brushSize = std::clamp(size, minimumSize, maximumSize);
    // There may be no canvas, as when stored options are set before the tool is used.
    if (canvas)
        canvas->update();
    settingChanged();
}

void BrushTool::resize(int steps)
{
    setSize(brush_size_after(brushSize, steps, minimumSize, maximumSize));
}

// Rebuilds only when colour or size differ from the cached stamp. Dab and preview have a cache
// each, or the white preview and the coloured dab would keep replacing one another.
const QImage& BrushTool::stamp(Stamp& cache, const QColor& colour)
{
    // A stamp that could not be built is tried again.
    if (cache.image.isNull() || cache.size != brushSize || cache.colour != colour) {
        cache.image = create_brush(shape, colour, brushSize);
        cache.colour = colour;
        cache.size = brushSize;
    }
    return cache.image;
}

QRect BrushTool::dabRect(const QPointF& p) const
{
    // The stamp's square, and the pixel around it that an antialiased
    // drawing at a fractional position may reach.
    const QRectF stampRect(p - QPointF(brushSize, brushSize), QSizeF(2 * brushSize, 2 * brushSize));
    // For size 15 at (100, 100) the stamp covers 85 to 115 on both axes, and the margin makes that
    // 84 to 116.
    return canvas->document()->imagePixelsIn(stampRect.adjusted(-1, -1, 1, 1));
}

void BrushTool::paintDab(QPainter* painter, const QPointF& p, const QColor& colour)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(brushOpacity / 100.0);
    painter->drawImage(p - QPointF(brushSize, brushSize), stamp(dabStamp, colour));
}

void BrushTool::drawDab(QPainter& painter, const QPointF& p)
{
    paintDab(&painter, p, strokeColour());
}

bool BrushTool::prepareStroke()
{
    // Builds the stamp before the first dab, which then finds it in the cache; a failed build
    // refuses the stroke.
    return shape.isNull() || !stamp(dabStamp, strokeColour()).isNull();
}

void BrushTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    if (text == QLatin1String("["))
        resize(-1);
    else if (text == QLatin1String("]"))
        resize(1);
    int percent = 0;
    if (opacityFromText(text, &percent))
        setOpacity(percent);
}

void BrushTool::activeEvent(bool active)
{
    StrokeTool::activeEvent(active);
    if (active) {
        // Each push is matched by the popCursor() on deactivation. The arrow is hidden because
        // paintEvent() draws the stamp in its place.
        canvas->pushCursor(QCursor(Qt::BlankCursor));
        host->setStatus(tr("Resize brush with [ and ]"));
    } else {
        canvas->popCursor();
        host->setStatus(QString());
    }
}

void BrushTool::paintEvent(QPainter* painter)
{
    if (!canvas->isPointerOver())
        return;
    // Difference with white inverts what lies beneath, so the preview shows on light and dark
    // alike: a channel of 200 becomes 55.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    painter->drawImage(imagePos - QPointF(brushSize, brushSize), stamp(previewStamp, Qt::white));
}

QList<ToolOption> BrushTool::options() const
{
    ToolOption size{QStringLiteral("size"), tr("Size"), ToolOption::Kind::Number, minimumSize, maximumSize, 2,
                    tr(" px")};
    return {size, opacityOption()};
}

QVariant BrushTool::option(const QString& id) const
{
    if (id == QLatin1String("size"))
        return brushSize;
    if (id == QLatin1String("opacity"))
        return brushOpacity;
    return QVariant();
}

void BrushTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("size"))
        setSize(value.toInt());
    else if (id == QLatin1String("opacity"))
        setOpacity(value.toInt());
}

QString BrushTool::settingText() const
{
    // The edge is shown, not the stored half: size 15 at full opacity reads "Brush 30 px · 100 %".
    return tr("Brush %1 px · %2 %").arg(2 * brushSize).arg(brushOpacity);
}
