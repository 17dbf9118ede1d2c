/*
 * Erases by lowering the picture's alpha along a round pen's path. A stroke is a chain of
 * segments: prepareStroke() resets the chain and starts the coverage, then each drawDab() runs
 * from the previous position to the new one. dabRect() reads the same two fields, last and
 * continuing, so it must be asked about a position before drawDab() moves them on.
 */
#include "erasertool.h"

#include "brushsizeafter.h"
#include "canvas.h"
#include "drawdablayer.h"
#include "roundpen.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

const int minimumSize = 1;
const int maximumSize = 256;

} // namespace

EraserTool::EraserTool() = default;

EraserTool::~EraserTool() = default;

void EraserTool::setSize(int size)
{
    penSize = std::clamp(size, minimumSize, maximumSize);
    if (canvas)
        canvas->update();
    settingChanged();
}

void EraserTool::setOpacity(int percent)
{
    penOpacity = std::clamp(percent, 0, 100);
    settingChanged();
}

void EraserTool::setSoft(bool value)
{
    soft = value;
    settingChanged();
}

bool EraserTool::prepareStroke()
{
    // The first dab has no predecessor, so it starts and ends at the same point instead of joining
    // up with the previous stroke.
    continuing = false;
    return coverage.start(canvas->document()->size());
}

QRect EraserTool::dabRect(const QPointF& p) const
{
    const QPointF from = continuing ? last : p;
    const QRectF span = QRectF(from, p).normalized();
    // Covers the whole segment, not just its end. For size 10, going from (50, 50) to (60, 50)
    // gives x from 39 to 72 and y from 39 to 62.
    return canvas->document()->imagePixelsIn(span.adjusted(-penSize - 1, -penSize - 1, penSize + 2, penSize + 2));
}

void EraserTool::drawDab(QPainter& painter, const QPointF& p)
{
    QPoint topLeft;
    // The size is a radius, while the pen is given the full width.
    const RoundPen pen(continuing ? last : p, p, 2.0 * penSize, soft);
    const QImage layer = coverage.claim(pen, penOpacity / 100.0, 0xff000000, &topLeft);
    // Only the layer's alpha matters in this mode, so its black never shows: an alpha of one half
    // leaves half of the picture's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    draw_dab_layer(painter, topLeft, layer);
    // Updated after the drawing, as the pen above still needs the old position.
    last = p;
    continuing = true;
}

void EraserTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    int percent = 0;
    if (text == QLatin1String("["))
        setSize(brush_size_after(penSize, -1, minimumSize, maximumSize));
    else if (text == QLatin1String("]"))
        setSize(brush_size_after(penSize, 1, minimumSize, maximumSize));
    else if (opacityFromText(text, &percent))
        setOpacity(percent);
}

void EraserTool::mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                                   Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    StrokeTool::mouseReleaseEvent(widgetPos, imagePos, button, buttons, modifiers);
    coverage.finish();
}

void EraserTool::activeEvent(bool active)
{
    StrokeTool::activeEvent(active);
    // Runs on activation and deactivation alike, so coverage from an earlier stroke is not carried
    // across a tool change.
    coverage.finish();
    if (active) {
        canvas->pushCursor(QCursor(Qt::CrossCursor));
        host->setStatus(tr("Erase to transparency; [ and ] change the size"));
    } else {
        canvas->popCursor();
        host->setStatus(QString());
    }
}

void EraserTool::paintEvent(QPainter* painter)
{
    if (!canvas->isPointerOver())
        return;
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    // Width 0 is a cosmetic pen, one pixel wide on screen at every zoom.
    painter->setPen(QPen(Qt::white, 0));
    painter->drawEllipse(imagePos + QPointF(0.5, 0.5), penSize, penSize);
}

QString EraserTool::settingText() const
{
    return tr("Eraser %1 px · %2 %").arg(2 * penSize).arg(penOpacity);
}

QList<ToolOption> EraserTool::options() const
{
    return {{QStringLiteral("size"), tr("Size"), ToolOption::Kind::Number, minimumSize, maximumSize, 2, tr(" px")},
            {QStringLiteral("soft"), tr("Soft edge"), ToolOption::Kind::Switch},
            opacityOption()};
}

QVariant EraserTool::option(const QString& id) const
{
    if (id == QLatin1String("size"))
        return penSize;
    // Given as 0 or 1, the integer form in which WindowSettings stores and restores a switch.
    if (id == QLatin1String("soft"))
        return int(soft);
    if (id == QLatin1String("opacity"))
        return penOpacity;
    return QVariant();
}

void EraserTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("size"))
        setSize(value.toInt());
    else if (id == QLatin1String("soft"))
        setSoft(value.toInt() != 0);
    else if (id == QLatin1String("opacity"))
        setOpacity(value.toInt());
}
