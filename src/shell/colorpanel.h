#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class ColorWidget;
class PaletteWidget;
class QAction;

// The colour dock's contents: the drawing colour's swatch with the second
// colour's swatch behind it, a swap button and a black-and-white button, and
// the palette. A left click on a palette swatch sets the drawing colour, a
// right click the second; every colour taken that is not a classic one goes
// first in the palette's recent row. The swap (X) and reset (D) actions are
// the window's, so their keys work wherever the window has the focus.
class ColorPanel : public QWidget
{
    Q_OBJECT

public:
    // The defaults: dark green on white.
    explicit ColorPanel(QWidget* parent = nullptr);
    ~ColorPanel() override;

    QColor drawColor() const;
    QColor secondColor() const;
    void setDrawColor(const QColor& color);
    void setSecondColor(const QColor& color);
    // Exchanges the two colours.
    void swapColors();
    // Black drawing colour, white second colour.
    void resetColors();

    QList<QColor> recentColors() const;
    void setRecentColors(const QList<QColor>& colors);

    ColorWidget* drawSwatch() const { return drawing; }
    ColorWidget* secondSwatch() const { return second; }
    PaletteWidget* paletteWidget() const { return palette; }
    QAction* swapAction() const { return swap; }
    QAction* resetAction() const { return reset; }

signals:
    void drawColorChanged(const QColor& color);
    void secondColorChanged(const QColor& color);

private:
    ColorWidget* drawing;
    ColorWidget* second;
    PaletteWidget* palette;
    QAction* swap;
    QAction* reset;
};
