/*
 * Draws a straight line as a filled outline rather than with a pen. outline() builds the shape
 * from two pixels, and both drawFigure() and figureArea() use it, so the tiles saved for undo
 * match what is painted. The end pixel comes from lineEnd(), which applies the Shift snap.
 * Settings are read at each draw, so a width changed during a drag also applies to the commit.
 */
#include "linetool.h"

#include "canvas.h"
#include "snapangle.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {

const int minimumWidth = 1;
const int maximumWidth = 100;

} // namespace

LineTool::LineTool()
    : FigureTool(tr("Drag to draw a line; Shift turns it in 15\u00b0 steps, Escape cancels"))
{
}

LineTool::~LineTool() = default;

void LineTool::setWidth(int width)
{
    lineWidth = std::clamp(width, minimumWidth, maximumWidth);
    settingChanged();
}

void LineTool::setAntialiased(bool value)
{
    antialiased = value;
    settingChanged();
}

void LineTool::setRoundCaps(bool value)
{
    roundCaps = value;
    settingChanged();
}

QPoint LineTool::lineEnd() const
{
    return heldModifiers() & Qt::ShiftModifier ? snap_angle(startPixel(), endPixel(), 15) : endPixel();
}

QPainterPath LineTool::outline(const QPoint& a, const QPoint& b) const
{
    const QPointF from = QPointF(a) + QPointF(0.5, 0.5);
    const QPointF to = QPointF(b) + QPointF(0.5, 0.5);
    QPainterPath path;
    // Equal ends are handled first, because the flat-cap step below divides by the segment's
    // length. With width 3 at pixel (0, 0), the flat form is the square from (-1, -1) to (2, 2),
    // covering 3 × 3 pixels.
    if (a == b) {
        const double r = lineWidth / 2.0;
        if (roundCaps)
            path.addEllipse(from, r, r);
        else
            path.addRect(QRectF(from - QPointF(r, r), QSizeF(lineWidth, lineWidth)));
        return path;
    }
    // Flat caps end at the end pixels' far edges, so that both are covered.
    const QPointF along = roundCaps ? QPointF() : (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y()) / 2;
    // For width 3 from pixel (0, 0) to (4, 0), flat caps move the ends from x = 0.5 and 4.5 to 0
    // and 5: exactly pixels 0 to 4 across, three rows high.
    QPainterPath segment(from - along);
    segment.lineTo(to + along);
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(roundCaps ? Qt::RoundCap : Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(segment).simplified();
}

QRect LineTool::figureRect() const
{
    // Half the width rounded down, plus a margin for the lost half pixel, the caps and soft edges.
    // Width 5 gives 4, so a line from (10, 10) to (20, 10) yields the corners (6, 6) and (24, 14),
    // both included.
    const int reach = lineWidth / 2 + 2;
    const QPoint a = startPixel();
    const QPoint b = lineEnd();
    return QRect(QPoint(std::min(a.x(), b.x()) - reach, std::min(a.y(), b.y()) - reach),
                 QPoint(std::max(a.x(), b.x()) + reach, std::max(a.y(), b.y()) + reach));
}

QPainterPath LineTool::figureArea() const
{
    // Replaces the default rectangle, so a long diagonal line saves only the tiles along it.
    return outline(startPixel(), lineEnd());
}

void LineTool::drawFigure(QPainter& painter) const
{
    // Set in both cases, so a hint already on the painter cannot soften a hard line.
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.fillPath(outline(startPixel(), lineEnd()), figureColour());
}

void LineTool::keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    if (text == QLatin1String("["))
        setWidth(lineWidth - 1);
    else if (text == QLatin1String("]"))
        setWidth(lineWidth + 1);
    // The base class still gets the key, as it handles Escape, Shift and Alt during a drag.
    FigureTool::keyPressEvent(key, text, modifiers);
}

QString LineTool::settingText() const
{
    return tr("Line %1 px").arg(lineWidth);
}

QList<ToolOption> LineTool::options() const
{
    ToolOption caps{QStringLiteral("caps"), tr("Caps"), ToolOption::Kind::Choice};
    caps.choices = QStringList{tr("Round"), tr("Flat")};
    return {{QStringLiteral("width"), tr("Width"), ToolOption::Kind::Number, minimumWidth, maximumWidth, 1, tr(" px")},
            {QStringLiteral("antialias"), tr("Antialiasing"), ToolOption::Kind::Switch},
            caps};
}

QVariant LineTool::option(const QString& id) const
{
    if (id == QLatin1String("width"))
        return lineWidth;
    if (id == QLatin1String("antialias"))
        return int(antialiased);
    // Round is 0 because it comes first in the choices of options(); setOption() reads the number
    // the same way.
    if (id == QLatin1String("caps"))
        return roundCaps ? 0 : 1;
    return QVariant();
}

void LineTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("width"))
        setWidth(value.toInt());
    else if (id == QLatin1String("antialias"))
        setAntialiased(value.toInt() != 0);
    else if (id == QLatin1String("caps"))
        setRoundCaps(value.toInt() == 0);
}
