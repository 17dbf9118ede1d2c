/*
 * Draws a stroke as a chain of straight segments between whole pixels, each starting at `last`,
 * where the one before ended. prepareStroke() resets the per-stroke state, dabRect() gives the
 * pixels the next segment can touch, and drawDab() draws it and moves `last` on. `last` outlives
 * the stroke so that a Shift+press can join to it, while the coverage is started for each stroke
 * and finished on release or a tool change.
 */
#include "penciltool.h"

#include "canvas.h"
#include "drawdablayer.h"
#include "squarepensegment.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

const int minimumSize = 1;
const int maximumSize = 64;

} // namespace

PencilTool::PencilTool() = default;

PencilTool::~PencilTool() = default;

void PencilTool::setSize(int size)
{
    penSize = std::clamp(size, minimumSize, maximumSize);
    settingChanged();
}

void PencilTool::setOpacity(int percent)
{
    penOpacity = std::clamp(percent, 0, 100);
    settingChanged();
}

void PencilTool::mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                                 Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Shift joins the new stroke to the end of the last one.
    if (!(modifiers & Qt::ShiftModifier) || !hasLast)
        last = nearestPixel(imagePos);
    // A prepareStroke() running inside the base class's press sees this flag and keeps the start
    // chosen above, which may be the last stroke's end.
    pressed = true;
    StrokeTool::mousePressEvent(widgetPos, imagePos, button, buttons, modifiers);
    pressed = false;
}

bool PencilTool::prepareStroke()
{
    // A stroke begun by a move, after a press that went to another tool,
    // starts where the pointer is.
    if (!pressed)
        last = nearestPixel(imagePos);
    // With this cleared, the first segment is drawn even when it has no length, so a plain click
    // leaves a mark.
    continuing = false;
    return coverage.start(canvas->document()->size());
}

QRect PencilTool::dabRect(const QPointF& p) const
{
    const QPoint to = nearestPixel(p);
    // An even pen reaches one pixel further right and down: size 4 gives 1 before and 2 after, so
    // a segment from x 10 to 13 spans 9 to 15. `last` must still be the segment's start here,
    // before drawDab() moves it.
    const int before = (penSize - 1) / 2;
    const QRect span(QPoint(std::min(last.x(), to.x()) - before, std::min(last.y(), to.y()) - before),
                     QPoint(std::max(last.x(), to.x()) + penSize - 1 - before,
                            std::max(last.y(), to.y()) + penSize - 1 - before));
    return canvas->document()->imagePixelsIn(QRectF(span));
}

void PencilTool::drawDab(QPainter& painter, const QPointF& p)
{
    const QPoint to = nearestPixel(p);
    if (continuing && to == last)
        return;
    QPoint topLeft;
    QImage layer = square_pen_segment(last, to, penSize, 0xff000000, &topLeft);
    // The segment arrives opaque; the stroke's colour and opacity, 50 % being passed as 0.5, come
    // in at this step, before the layer is painted.
    coverage.claim(layer, topLeft, penOpacity / 100.0, qPremultiply(strokeColour().rgba()));
    draw_dab_layer(painter, topLeft, layer);
    last = to;
    hasLast = true;
    continuing = true;
}

void PencilTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    int percent = 0;
    if (text == QLatin1String("["))
        setSize(penSize - 1);
    else if (text == QLatin1String("]"))
        setSize(penSize + 1);
    else if (opacityFromText(text, &percent))
        setOpacity(percent);
}

void PencilTool::mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                                   Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    StrokeTool::mouseReleaseEvent(widgetPos, imagePos, button, buttons, modifiers);
    coverage.finish();
}

void PencilTool::activeEvent(bool active)
{
    StrokeTool::activeEvent(active);
    // Also ends the coverage of a stroke cut short by a tool change, with no release.
    coverage.finish();
    if (active) {
        canvas->pushCursor(QCursor(Qt::CrossCursor));
        host->setStatus(tr("Shift+click draws a straight line from the last point; [ and ] change the size"));
    } else {
        canvas->popCursor();
        host->setStatus(QString());
    }
}

QString PencilTool::settingText() const
{
    return tr("Pencil %1 px · %2 %").arg(penSize).arg(penOpacity);
}

QList<ToolOption> PencilTool::options() const
{
    return {{QStringLiteral("size"), tr("Size"), ToolOption::Kind::Number, minimumSize, maximumSize, 1, tr(" px")},
            opacityOption()};
}

QVariant PencilTool::option(const QString& id) const
{
    if (id == QLatin1String("size"))
        return penSize;
    if (id == QLatin1String("opacity"))
        return penOpacity;
    return QVariant();
}

void PencilTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("size"))
        setSize(value.toInt());
    else if (id == QLatin1String("opacity"))
        setOpacity(value.toInt());
}
