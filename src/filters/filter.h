#pragma once

#include <QObject>

#include <functional>

class Canvas;
class QImage;
class QSize;
class QString;
class QWidget;

// Called by a filter's pixel work after each step with the step's number;
// returns false when the user has cancelled, and the work then stops.
using FilterProgress = std::function<bool(int step)>;

// Base of the whole-image effects of the Filters menu. The parent (the main
// window) owns the filter and parents its dialogs.
//
// Every run follows one protocol: ask for the parameter unless repeating,
// record exactly one undo step, build the result in a working image (while a
// window-modal progress dialog counts the steps, for filters that have one)
// and hand the finished result to the canvas. The pixel work of each filter is a function of the source
// image, the parameter and a FilterProgress, so it runs without any dialog.
class Filter : public QObject
{
    Q_OBJECT

public:
    // What a filter shows the user, as untranslated texts marked with
    // QT_TRANSLATE_NOOP("Filter", ...) and translated on use.
    struct Description
    {
        // The menu entry, also the title of the parameter dialog.
        const char* name;
        // The parameter's caption and range, and its value before the first
        // accepted dialog; a null label means the filter has no parameter.
        const char* parameterLabel;
        int minimum;
        int maximum;
        int defaultValue;
        // The progress dialog's text; null means the work runs without one.
        const char* progressLabel;
    };

    Filter(const Description& description, QWidget* parent);
    ~Filter() override;

    // The menu entry, translated.
    QString name() const;

    // Does nothing when the filter is not ready. `repeat` true: run again
    // with the remembered parameter, no dialog. The caller guarantees a
    // non-null canvas.
    void run(Canvas* canvas, bool repeat);

    // The pixel work for the parameter `value` (ignored by a filter without
    // one): reads `source`, writes every pixel of `result`, which it first
    // makes a premultiplied ARGB image of the source's size. Reports its
    // steps to `progress`. False when cancelled or when `result` cannot be
    // had (it is then null).
    virtual bool apply(const QImage& source, QImage& result, int value, const FilterProgress& progress) const = 0;

    // How long (ms) a progress dialog waits before it appears; negative
    // restores the toolkit's default. For tests: with 0 the dialog shows from
    // its second step on and then processes events at every step, so a
    // zero-delay timer can press its Cancel button.
    static void setProgressMinimumDuration(int ms);

protected:
    // False when the filter lacks the picture its work is built from; run()
    // then does nothing at all.
    virtual bool isReady() const;

    // The progress dialog's maximum for an image of `area` and the parameter
    // `value`: by default the last row, for work that reports each row.
    virtual int stepCount(const QSize& area, int value) const;

    // Makes `result` a detached premultiplied ARGB image of the source's size,
    // reusing its buffer when it already is one, else taking one from the
    // MemoryPool (a buffer an earlier run or a dropped undo step gave back
    // costs no page faults). Pixel contents are undefined. False (and
    // `result` null) when the memory cannot be had.
    static bool prepareResult(const QImage& source, QImage& result);

    // Copies the pixels of `source` into `result`, prepared for it: the work
    // of a filter that has no picture to work from.
    static void copyPixels(const QImage& source, QImage& result);

private:
    QWidget* parentWidget() const;

    // Asks for the parameter in a SliderDialog starting at the remembered
    // value and remembers an accepted one. False when the user cancelled.
    bool askParameter();

    // The start of every run that changes the image: prepares `result` for
    // the canvas image, then takes the run's snapshot. When either cannot be
    // had, shows the low-memory status text and returns false, with image,
    // mask and history as they were.
    bool beginEdit(Canvas* canvas, QImage& result) const;

    // Tells the user, through the main window's status bar, that the run was
    // refused for want of memory.
    void showLowMemory() const;

    const Description description;
    int value;
};
