#include "brushtool.h"

#include "canvas.h"
#include "createbrush.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

const int minimumSize = 1;
const int maximumSize = 256;

// The step of the size table when growing from size s.
int growth_step(int s)
{
    if (s < 15)
        return 1;
    if (s < 50)
        return 5;
    if (s < 100)
        return 10;
    if (s < 200)
        return 25;
    return 50;
}

// Shrinking from s takes the step that grows s - 1 to s: the boundary sizes 15,
// 50, 100 and 200 step up by the larger amount and down by the smaller one.
int size_step(int s, bool grow)
{
    return grow ? growth_step(s) : growth_step(s - 1);
}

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
    if (canvas)
        canvas->update();
    settingChanged();
}

void BrushTool::resize(int steps)
{
    const qint64 step = size_step(brushSize, steps > 0);
    setSize(int(std::clamp<qint64>(brushSize + steps * step, minimumSize, maximumSize)));
}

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
    return canvas->imagePixelsIn(stampRect.adjusted(-1, -1, 1, 1));
}

void BrushTool::draw(const QPointF& p)
{
    if (!canvas->aboutToChange(dabRect(p))) {
        stroke = Stroke::Refused;
        host->showLowMemory();
        return;
    }
    QPainter painter(&canvas->image());
    canvas->clipToSelection(&painter);
    paintDab(&painter, p, host->drawColor());
    canvas->update();
}

void BrushTool::paintDab(QPainter* painter, const QPointF& p, const QColor& colour)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(brushOpacity / 100.0);
    painter->drawImage(p - QPointF(brushSize, brushSize), stamp(dabStamp, colour));
}

void BrushTool::beginStroke(const QPointF& p)
{
    // The stamp and the snapshot are had before the image changes; the
    // bundled shape always gives a stamp unless memory runs out. A refused
    // stroke paints nothing until the button is next pressed.
    const bool refused = (!shape.isNull() && stamp(dabStamp, host->drawColor()).isNull())
        || !canvas->undoSnapshot(dabRect(p));
    stroke = refused ? Stroke::Refused : Stroke::Painting;
    if (refused)
        host->showLowMemory();
    else
        draw(p);
}

void BrushTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button == Qt::LeftButton)
        beginStroke(imagePos);
}

void BrushTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button,
                                  Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button == Qt::LeftButton)
        stroke = Stroke::None;
}

void BrushTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers)
{
    if (!(buttons & Qt::LeftButton))
        return;
    if (stroke == Stroke::None)
        beginStroke(imagePos);
    else if (stroke == Stroke::Painting)
        draw(imagePos);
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
    if (active) {
        canvas->pushCursor(QCursor(Qt::BlankCursor));
        host->setStatus(tr("Resize brush with [ and ]"));
    } else {
        // Whatever happens while another tool is on top (a redo, a filter)
        // is not part of this stroke: painting after it starts a new one.
        stroke = Stroke::None;
        canvas->popCursor();
        host->setStatus(QString());
    }
}

void BrushTool::paintEvent(QPainter* painter)
{
    if (!canvas->isPointerOver())
        return;
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    painter->drawImage(imagePos - QPointF(brushSize, brushSize), stamp(previewStamp, Qt::white));
}

QString BrushTool::settingText() const
{
    return tr("Brush %1 px · %2 %").arg(2 * brushSize).arg(brushOpacity);
}
