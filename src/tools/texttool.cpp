/*
 * Stamps a fixed word on the picture and previews it at the pointer, both through draw(), so the
 * two share font and baseline. A press measures the word with wordRect(), opens an edit on that
 * area and paints inside it. Bracket keys, the font dialog and setOption() all end in setFont() or
 * setOpacity(), which announce the change to the main window.
 */
#include "texttool.h"

#include "canvas.h"

#include <QFontDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

TextTool::TextTool()
    : textFont(QGuiApplication::font())
    , textOpacity(100)
{
    textFont.setStyleHint(QFont::SansSerif, QFont::PreferDefault);
    textFont.setPointSize(72);
}

TextTool::~TextTool() = default;

void TextTool::setOpacity(int percent)
{
    // No repaint is asked for: the preview is drawn at opacity 1.0 whatever this value is.
    textOpacity = percent;
    settingChanged();
}

void TextTool::setFont(const QFont& font)
{
    textFont = font;
    // The font can be set while the tool is on no canvas; on one, the preview has to be redrawn in
    // the new font.
    if (canvas)
        canvas->update();
    settingChanged();
}

void TextTool::resize(int steps)
{
    // From 72 points one step up gives 74. From 2 points a step down gives 0, so the copy keeps
    // its old size, though setFont() still runs.
    const qreal points = textFont.pointSizeF() + 2 * steps;
    QFont resized = textFont;
    if (points > 0)
        resized.setPointSizeF(points);
    setFont(resized);
}

void TextTool::draw(QPainter* painter, const QPointF& p, double opacity, const QColor& colour)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(textFont);
    painter->setOpacity(opacity);
    painter->setPen(colour);
    // The stamped word is part of the picture, not of the interface: it is
    // the same in every language.
    painter->drawText(p, QStringLiteral("Morl"));
}

QRect TextTool::wordRect(const QPointF& p) const
{
    // The word's glyph box and its advance box, measured on the image (whose
    // resolution sets the pixel size of the points), with room for
    // antialiasing and for hinting, which may move glyph edges by a fraction
    // of the font's height.
    const QFontMetricsF metrics(textFont, &canvas->document()->image());
    const QString word = QStringLiteral("Morl");
    // Both boxes are relative to the baseline's left end, which is why the second starts at minus
    // the ascent; translating by p then puts them on the image.
    const QRectF box = metrics.boundingRect(word).united(
        QRectF(0, -metrics.ascent(), metrics.horizontalAdvance(word), metrics.height()));
    // A height of 80 gives a margin of 2 + 10 = 12 on each side.
    const qreal margin = 2 + metrics.height() / 8;
    return canvas->document()->imagePixelsIn(box.translated(p).adjusted(-margin, -margin, margin, margin));
}

// Refused (status text) when the step cannot save what the word covers.
void TextTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                               Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // One rectangle serves both the edit and the paint, so the area opened is the area drawn in.
    const QRect area = wordRect(imagePos);
    const QColor colour = button == Qt::RightButton ? host->secondColor() : host->drawColor();
    DocumentEdit edit = canvas->document()->edit(area);
    // The divisor is a double because integer division would turn 55 percent into 0 instead of
    // 0.55.
    if (!edit.paint(area, [&](QPainter& painter) { draw(&painter, imagePos, textOpacity / 100.0, colour); }))
        host->showLowMemory();
}

void TextTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    int percent = 0;
    if (text == QLatin1String("[")) {
        resize(-1);
    } else if (text == QLatin1String("]")) {
        resize(1);
    } else if (text == QLatin1String("f")) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, textFont, canvas, tr("Select Font"));
        if (ok)
            setFont(chosen);
    } else if (opacityFromText(text, &percent)) {
        setOpacity(percent);
    }
}

void TextTool::activeEvent(bool active)
{
    host->setStatus(active ? tr("Resize text with [ and ], press F to select font") : QString());
}

void TextTool::paintEvent(QPainter* painter)
{
    if (!canvas->isPointerOver())
        return;
    // Difference with white turns each channel into 255 minus itself: 0 shows as 255, 200 as 55.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    draw(painter, imagePos, 1.0, Qt::white);
}

QString TextTool::settingText() const
{
    return tr("Text %1 pt · %2 %").arg(textFont.pointSizeF()).arg(textOpacity);
}

QList<ToolOption> TextTool::options() const
{
    ToolOption font{QStringLiteral("font"), tr("Font"), ToolOption::Kind::Font};
    return {font, opacityOption()};
}

QVariant TextTool::option(const QString& id) const
{
    if (id == QLatin1String("font"))
        return textFont;
    if (id == QLatin1String("opacity"))
        return textOpacity;
    // An unknown id gives an invalid QVariant; setOption() ignores one.
    return QVariant();
}

void TextTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("font"))
        setFont(value.value<QFont>());
    else if (id == QLatin1String("opacity"))
        setOpacity(value.toInt());
}
