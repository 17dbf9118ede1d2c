#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVariant>
#include <Qt>

#include "tooloption.h"

class Canvas;
class QColor;
class QPainter;
class Tool;

// What a tool (or other work the window runs, such as a filter) may ask of
// the window it works in: the drawing and second colours, the status texts
// and the low-memory message. The window implements it.
class ToolHost
{
public:
    virtual QColor drawColor() const = 0;
    virtual void setDrawColor(const QColor& colour) = 0;
    // The second (background) colour: what painting tools use when dragged
    // with the right button, and the far end of a gradient.
    virtual QColor secondColor() const = 0;
    virtual void setSecondColor(const QColor& colour) = 0;
    // The tool's hint: shown now, and again whenever a status tip that
    // replaced it goes away.
    virtual void setStatus(const QString& text) = 0;
    // The status text of an edit refused for want of memory (not a hint).
    virtual void showLowMemory() = 0;
    // `tool`'s settingText() changed.
    virtual void toolSettingChanged(const Tool* tool) = 0;

protected:
    ~ToolHost() = default;
};

// Base of every interactive tool. A canvas talks only to the tool on top of
// its tool stack; positions arrive both in widget pixels and in (fractional,
// unbounded) image coordinates. Every default implementation does nothing.
//
// Call order guaranteed by the canvas:
//   setActive(c) -> activeEvent(true) -> setMousePos(...)      (becoming top)
//   setInactive() -> activeEvent(false) -> canvas becomes null (leaving top)
// Input and paint calls arrive only between the two, so `canvas` is set then.
// Deactivation is a pause (a temporary tool may be laid over this one).
class Tool
{
    // Status texts and dialog titles of every tool translate in one context.
    Q_DECLARE_TR_FUNCTIONS(Tool)

public:
    Tool();
    virtual ~Tool();

    virtual void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos,
                                 Qt::MouseButton button, Qt::MouseButtons buttons,
                                 Qt::KeyboardModifiers modifiers);
    virtual void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos,
                                   Qt::MouseButton button, Qt::MouseButtons buttons,
                                   Qt::KeyboardModifiers modifiers);
    virtual void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos,
                                Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    virtual void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers);
    virtual void keyReleaseEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers);
    virtual void activeEvent(bool active);
    // The painter maps image coordinates to the widget, antialiasing on; its
    // state is saved and restored around the call by the canvas.
    virtual void paintEvent(QPainter* painter);
    // The tool's own settings as the status bar shows them ("Brush 30 px ·
    // 100 %"); empty for a tool without any. Every change of them is announced
    // to the host through settingChanged().
    virtual QString settingText() const;
    // The settings a tool options bar shows and the settings remember, in the
    // bar's order; none by default. option() and setOption() read and write
    // them by id (setOption() takes the value as the tool's own setter does,
    // clamping it, and announces the change); an unknown id reads as null and
    // is not written.
    virtual QList<ToolOption> options() const;
    virtual QVariant option(const QString& id) const;
    virtual void setOption(const QString& id, const QVariant& value);
    // While a drag draws a selection shape: the image pixels of the shape's
    // bounding box inside the picture, as the status bar shows them; empty
    // otherwise (the default).
    virtual QRect shapeBounds() const;

    // The window the tool works in; null (the default) for none.
    void setHost(ToolHost* host);
    void setActive(Canvas* canvas);
    void setInactive();
    void setMousePos(const QPoint& widgetPos, const QPointF& imagePos);

    Canvas* activeCanvas() const { return canvas; }

protected:
    // Tells the host (when there is one) that settingText() changed.
    void settingChanged();

    // The opacity a key text asks for: 10 * n percent for the digit n from 1
    // to 9, 100 percent for 0 (the way back to full opacity); false (and
    // `percent` untouched) for any other text.
    static bool opacityFromText(const QString& text, int* percent);
    // The "opacity" option of the tools that have one: 0 to 100 %.
    static ToolOption opacityOption();

    // The image pixel nearest to `imagePos` (halves rounded up) when it lies
    // inside an image of `imageSize`; false for positions outside it, however
    // far (or NaN), without narrowing them to an int.
    static bool pixelUnder(const QPointF& imagePos, const QSize& imageSize, QPoint* pixel);
    // The image pixel nearest to `imagePos` (halves rounded up) wherever it
    // lies, each coordinate held within 2^20 of the origin (far enough that
    // no tool reaches the picture from there); NaN counts as 0.
    static QPoint nearestPixel(const QPointF& imagePos);

    ToolHost* host;
    Canvas* canvas;
    QPoint mousePos;
    QPointF imagePos;
};
