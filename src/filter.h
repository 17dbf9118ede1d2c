#pragma once

#include <QObject>

#include <functional>

class Canvas;
class QWidget;

// Called by a filter's pixel work after each step with the step's number;
// returns false when the user has cancelled, and the work then stops.
using FilterProgress = std::function<bool(int step)>;

// Base of the whole-image effects of the Filters menu. The parent (the main
// window) owns the filter and parents its dialogs.
class Filter : public QObject
{
public:
    explicit Filter(QWidget* parent);
    ~Filter() override;

    // `repeat` true: run again with the remembered parameter, no dialog.
    // The caller guarantees a non-null canvas.
    virtual void run(Canvas* canvas, bool repeat) = 0;

protected:
    QWidget* parentWidget() const;
};
