/*
 * Computes a box from the drag's two end pixels and the held modifiers, then builds what is drawn
 * from the subclass's shape() inside it. The box is worked out afresh on each call, so a modifier
 * changed in mid-drag takes effect. figureRect() and figureArea() describe the extent of what
 * drawFigure() paints, so a change to the drawing must be carried over to them.
 */
#include "shapetool.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

const int minimumWidth = 1;
const int maximumWidth = 100;

} // namespace

ShapeTool::ShapeTool(const QString& name, const QString& hint)
    : FigureTool(hint)
    , name(name)
{
}

ShapeTool::~ShapeTool() = default;

void ShapeTool::setWidth(int width)
{
    lineWidth = std::clamp(width, minimumWidth, maximumWidth);
    settingChanged();
}

void ShapeTool::setStyle(Style style)
{
    fillStyle = style;
    settingChanged();
}

void ShapeTool::setAntialiased(bool value)
{
    antialiased = value;
    settingChanged();
}

QRectF ShapeTool::box(const QPoint& a, const QPoint& b, Qt::KeyboardModifiers modifiers)
{
    int dx = b.x() - a.x();
    int dy = b.y() - a.y();
    if (modifiers & Qt::ShiftModifier) {
        // The longer side wins and each direction keeps its sign: from (10, 10) to (13, 5) the
        // offsets 3 and -5 become 5 and -5. Alt is handled after this, so both keys together give
        // a centred square.
        const int side = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -side : side;
        dy = dy < 0 ? -side : side;
    }
    if (modifiers & Qt::AltModifier) {
        // The start pixel is the centre: the box reaches as far on each side.
        const int rx = std::abs(dx);
        const int ry = std::abs(dy);
        return QRectF(a.x() - rx, a.y() - ry, 2 * rx + 1, 2 * ry + 1);
    }
    // The extra 1 takes in both end pixels, so a click without travel gives a 1 x 1 box.
    return QRectF(std::min(a.x(), a.x() + dx), std::min(a.y(), a.y() + dy), std::abs(dx) + 1, std::abs(dy) + 1);
}

QRectF ShapeTool::dragBox() const
{
    return box(startPixel(), endPixel(), heldModifiers());
}

QPainterPath ShapeTool::ring(const QRectF& rect) const
{
    QPainterPath path = shape(rect);
    const QRectF inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    // A box 6 pixels wide with a line of 3 leaves no inside, so the path stays the whole shape,
    // with no hole.
    if (inner.width() > 0 && inner.height() > 0)
        path.addPath(shape(inner));
    // The inner shape lies within the outer one and is counted twice there, which this rule leaves
    // unpainted.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QRect ShapeTool::figureRect() const
{
    return dragBox().toAlignedRect().adjusted(-1, -1, 1, 1);
}

QPainterPath ShapeTool::figureArea() const
{
    return fillStyle == Style::Outline ? ring(dragBox()) : shape(dragBox());
}

void ShapeTool::drawFigure(QPainter& painter) const
{
    const QRectF rect = dragBox();
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    switch (fillStyle) {
    case Style::Outline:
        painter.fillPath(ring(rect), figureColour());
        break;
    case Style::Filled:
        painter.fillPath(shape(rect), figureColour());
        break;
    case Style::OutlineAndFill: {
        // Inset as in ring(), so the fill ends where the outline begins; the ring goes on top.
        const QRectF inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
        if (inner.width() > 0 && inner.height() > 0)
            painter.fillPath(shape(inner), otherColour());
        painter.fillPath(ring(rect), figureColour());
        break;
    }
    }
}

void ShapeTool::keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    if (text == QLatin1String("["))
        setWidth(lineWidth - 1);
    else if (text == QLatin1String("]"))
        setWidth(lineWidth + 1);
    FigureTool::keyPressEvent(key, text, modifiers);
}

QString ShapeTool::settingText() const
{
    return tr("%1 %2 px").arg(name).arg(lineWidth);
}

QList<ToolOption> ShapeTool::options() const
{
    ToolOption style{QStringLiteral("style"), tr("Style"), ToolOption::Kind::Choice};
    // The order must match Style, because option() hands out the enum's number and setOption()
    // casts it back, clamped to 0..2.
    style.choices = QStringList{tr("Outline"), tr("Filled"), tr("Outline and fill")};
    return {{QStringLiteral("width"), tr("Width"), ToolOption::Kind::Number, minimumWidth, maximumWidth, 1, tr(" px")},
            style,
            {QStringLiteral("antialias"), tr("Antialiasing"), ToolOption::Kind::Switch}};
}

QVariant ShapeTool::option(const QString& id) const
{
    if (id == QLatin1String("width"))
        return lineWidth;
    if (id == QLatin1String("style"))
        return int(fillStyle);
    if (id == QLatin1String("antialias"))
        return int(antialiased);
    return QVariant();
}

void ShapeTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("width"))
        setWidth(value.toInt());
    else if (id == QLatin1String("style"))
        setStyle(Style(std::clamp(value.toInt(), 0, 2)));
    else if (id == QLatin1String("antialias"))
        setAntialiased(value.toInt() != 0);
}
