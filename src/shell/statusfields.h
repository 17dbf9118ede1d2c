#pragma once

#include <QPointer>
#include <QWidget>

class Canvas;
class QLabel;

// The permanent facts on the right of the status bar: the selection's
// bounding box ("Selection 120 x 80 at 10, 20", while a selection tool drags
// its shape or a selection exists; hidden otherwise), the image size
// ("800 x 600"), the zoom in percent (widget width / view width), and the
// image pixel under the pointer ("x, y") and its colour ("#rrggbb", with
// ", alpha a" when not opaque) while the pointer is over the image. Follows
// one canvas at a time; every field is empty without one.
class StatusFields : public QWidget
{
    Q_OBJECT

public:
    explicit StatusFields(QWidget* parent = nullptr);

    // Follows `canvas` from now on (null: no document). Not owning.
    void setCanvas(Canvas* canvas);

    QString selectionText() const;
    QString sizeText() const;
    QString zoomText() const;
    QString pixelText() const;
    QString colourText() const;

protected:
    // Watches the canvas for the pointer leaving it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showView();
    void showPointer(const QPointF& imagePos);
    void clearPointer();
    // The drag's shape while a selection tool draws one, else the selection.
    void showSelection();

    QPointer<Canvas> canvas;
    bool pointerInside = false;
    QLabel* selectionLabel;
    QLabel* sizeLabel;
    QLabel* zoomLabel;
    QLabel* pixelLabel;
    QLabel* colourLabel;
};
