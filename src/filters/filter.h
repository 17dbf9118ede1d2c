#pragma once

#include <QObject>

#include <functional>

class Canvas;
class QImage;
class QString;
class QWidget;

// Called by a filter's pixel work after each step with the step's number;
// returns false when the user has cancelled, and the work then stops.
using FilterProgress = std::function<bool(int step)>;

// Base of the whole-image effects of the Filters menu. The parent (the main
// window) owns the filter and parents its dialogs.
//
// Every run follows one protocol: ask for the parameter unless repeating,
// record exactly one undo step, build the result in a working image while a
// window-modal progress dialog counts the steps, and hand the finished result
// to the canvas. The pixel work of each filter is a function of the source
// image, the parameter and a FilterProgress, so it runs without any dialog.
class Filter : public QObject
{
public:
    explicit Filter(QWidget* parent);
    ~Filter() override;

    // `repeat` true: run again with the remembered parameter, no dialog.
    // The caller guarantees a non-null canvas.
    virtual void run(Canvas* canvas, bool repeat) = 0;

    // How long (ms) a progress dialog waits before it appears; negative
    // restores the toolkit's default. For tests: with 0 the dialog shows from
    // its second step on and then processes events at every step, so a
    // zero-delay timer can press its Cancel button.
    static void setProgressMinimumDuration(int ms);

protected:
    // Pixel work: reads `source`, writes every pixel of `result` (already of
    // the source's size, premultiplied ARGB); false when cancelled.
    using Work = std::function<bool(const QImage& source, QImage& result, const FilterProgress& progress)>;

    QWidget* parentWidget() const;

    // Unless `repeat`, asks for the parameter in a SliderDialog starting at
    // `*value`; stores an accepted value there. False when the user cancelled.
    bool askParameter(bool repeat, const QString& title, const QString& label, int minimum, int maximum,
                      int* value) const;

    // beginEdit, progress dialog from 0 to `maximum`, work on the canvas
    // image, applyImageWithMask unless cancelled.
    void runSteps(Canvas* canvas, const QString& label, int maximum, const Work& work) const;

    // The start of every run that changes the image: prepares `result` for
    // the canvas image, then takes the run's snapshot. When either cannot be
    // had, shows the low-memory status text and returns false, with image,
    // mask and history as they were.
    bool beginEdit(Canvas* canvas, QImage& result) const;

    // Makes `result` a detached premultiplied ARGB image of the source's size,
    // reusing its buffer when it already is one. Pixel contents are undefined.
    // False (and `result` null) when the memory cannot be had.
    static bool prepareResult(const QImage& source, QImage& result);

    // The working image shared by all runs. It is kept between runs because a
    // freshly allocated image-sized buffer costs several copies of the image
    // in page faults; it is replaced when the image size changes.
    static QImage& workingImage();

private:
    // Tells the user, through the main window's status bar, that the run was
    // refused for want of memory.
    void showLowMemory() const;
};
