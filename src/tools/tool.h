#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QCoreApplication>
#include <QString>
#include <Qt>

class Canvas;
class MainWindow;
class QPainter;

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
    // to the main window through settingChanged().
    virtual QString settingText() const;

    void setMainWindow(MainWindow* window);
    void setActive(Canvas* canvas);
    void setInactive();
    void setMousePos(const QPoint& widgetPos, const QPointF& imagePos);

    Canvas* activeCanvas() const { return canvas; }

protected:
    // Tells the main window (when there is one) that settingText() changed.
    void settingChanged();

    // The opacity a key text asks for: 10 * n percent for the decimal integer
    // n, 100 for 0; false (and `percent` untouched) when it is not an integer.
    static bool opacityFromText(const QString& text, int* percent);

    // The image pixel nearest to `imagePos` (halves rounded up) when it lies
    // inside an image of `imageSize`; false for positions outside it, however
    // far (or NaN), without narrowing them to an int.
    static bool pixelUnder(const QPointF& imagePos, const QSize& imageSize, QPoint* pixel);

    MainWindow* mainWindow;
    Canvas* canvas;
    QPoint mousePos;
    QPointF imagePos;
};
