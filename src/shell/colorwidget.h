#pragma once

#include <QColor>
#include <QWidget>

// The drawing-colour swatch: a filled square of at most 64 x 64 pixels; a
// left click opens the colour dialog.
class ColorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ColorWidget() override;

    void setColor(const QColor& c);
    QColor color() const;

signals:
    void colorChanged(QColor color);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QColor currentColor;
};
