#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// The palette of the colour dock: two rows of the classic colours and a row
// of the colours used lately, as swatches. A click on a swatch announces its
// colour and the button; an empty swatch of the recent row does nothing.
class PaletteWidget : public QWidget
{
    Q_OBJECT

public:
    // How many recent colours the last row holds.
    static constexpr int recentCount = 8;

    explicit PaletteWidget(QWidget* parent = nullptr);
    ~PaletteWidget() override;

    // The 28 colours of the first two rows, row by row.
    static const QList<QColor>& classicColors();

    // The last row, newest first; at most recentCount are kept.
    QList<QColor> recentColors() const { return recent; }
    void setRecentColors(const QList<QColor>& colors);
    // Puts `color` first in the last row, unless it is one of the classic
    // colours (they are always at hand); an older copy of it is dropped.
    void addRecentColor(const QColor& color);

    // The widget rectangle of swatch `index`: 0..27 the classic colours,
    // 28.. the recent row.
    QRect swatchRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void colorClicked(const QColor& color, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The swatch under `pos`, or -1.
    int swatchAt(const QPoint& pos) const;
    QColor swatchColor(int index) const;

    QList<QColor> recent;
};
