/*
 * Lays a two-colour gradient over the whole edit area, the drag giving only its direction and
 * length. The preview uses Qt's gradient brushes, while the release computes a full-size image
 * with paint_gradient() and applies it in one edit. Both take their ends from startPixel() and
 * gradientEnd() and their colours from figureColour() and endColour(), so a change to one route
 * must be matched in the other.
 */
#include "gradienttool.h"

#include "canvas.h"
#include "memorypool.h"
#include "snapangle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

GradientTool::GradientTool()
    : FigureTool(tr("Drag along the gradient; Shift turns it in 15\u00b0 steps, Escape cancels"))
{
}

GradientTool::~GradientTool() = default;

void GradientTool::setShape(GradientShape shape)
{
    gradientShape = shape;
    settingChanged();
}

void GradientTool::setEndsTransparent(bool value)
{
    toTransparent = value;
    settingChanged();
}

QPoint GradientTool::gradientEnd() const
{
    // The snap turns around the start pixel, so the start stays where the drag began.
    return heldModifiers() & Qt::ShiftModifier ? snap_angle(startPixel(), endPixel(), 15) : endPixel();
}

QColor GradientTool::endColour() const
{
    return toTransparent ? QColor(Qt::transparent) : otherColour();
}

QRect GradientTool::figureRect() const
{
    // The drag plays no part: even a short one changes every pixel that may be edited.
    return canvas->document()->editArea();
}

void GradientTool::drawFigure(QPainter& painter) const
{
    // Pixel centres lie half a pixel in from the pixels' corners.
    const QPointF start = QPointF(startPixel()) + QPointF(0.5, 0.5);
    const QPointF end = QPointF(gradientEnd()) + QPointF(0.5, 0.5);
    const QRect area = figureRect();
    // A drag within one pixel has no direction and a radius of 0. Every pixel then counts as
    // beyond the end, so the end colour fills the area.
    if (start == end) {
        painter.fillRect(area, endColour());
        return;
    }
    // The radius is the drag's length: from pixel (10, 10) to (13, 14) it is the hypotenuse of 3
    // and 4, so the end colour is reached 5 pixels from the start.
    QGradient gradient;
    if (gradientShape == GradientShape::Linear)
        gradient = QLinearGradient(start, end);
    else
        gradient = QRadialGradient(start, std::hypot(end.x() - start.x(), end.y() - start.y()));
    gradient.setColorAt(0, figureColour());
    gradient.setColorAt(1, endColour());
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    painter.fillRect(area, gradient);
}

bool GradientTool::commitFigure(Document* document)
{
    QImage result = MemoryPool::instance().takeImage(document->size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return false;
    const QRect area = figureRect();
    // The gradient is painted only inside the area; the rest is zeroed, that is transparent. When
    // the area is the whole picture, this pass is skipped.
    if (area != result.rect())
        result.fill(0);
    const QRgb from = qPremultiply(figureColour().rgba());
    const QRgb to = qPremultiply(endColour().rgba());
    paint_gradient(result, area, gradientShape, startPixel(), gradientEnd(), from, to);
    // Between two opaque colours the gradient covers what it is laid over:
    // it replaces the pixels without a pass blending them.
    const bool opaque = qAlpha(from) == 255 && qAlpha(to) == 255;
    // The step saves the selection's tiles as it opens; without a selection
    // the result takes the picture's place whole, which needs no memory.
    DocumentEdit edit = document->edit(document->selectionBounds());
    // The edit is tested first, so the result is applied only to a step that did open.
    return edit.isOpen()
        && edit.applyResult(std::move(result),
                            opaque ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
}

QString GradientTool::settingText() const
{
    return gradientShape == GradientShape::Linear ? tr("Gradient linear") : tr("Gradient radial");
}

QList<ToolOption> GradientTool::options() const
{
    ToolOption kind{QStringLiteral("kind"), tr("Kind"), ToolOption::Kind::Choice};
    kind.choices = QStringList{tr("Linear"), tr("Radial")};
    ToolOption end{QStringLiteral("end"), tr("To"), ToolOption::Kind::Choice};
    end.choices = QStringList{tr("Second colour"), tr("Transparent")};
    return {kind, end};
}

// The numbers are positions in the choice lists of options(), so the order there must match the
// tests here and in setOption().
QVariant GradientTool::option(const QString& id) const
{
    if (id == QLatin1String("kind"))
        return gradientShape == GradientShape::Linear ? 0 : 1;
    if (id == QLatin1String("end"))
        return int(toTransparent);
    return QVariant();
}

void GradientTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("kind"))
        setShape(value.toInt() == 0 ? GradientShape::Linear : GradientShape::Radial);
    else if (id == QLatin1String("end"))
        setEndsTransparent(value.toInt() != 0);
}
