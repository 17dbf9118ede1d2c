#pragma once

#include "progresscallback.h"

#include <QObject>

class Canvas;
class QImage;
class QSize;
class QString;
class QWidget;
struct SampleGrid;

// Base of the whole-image effects of the Filters menu. The parent (the main
// window) owns the filter and parents its dialogs.
//
// Every run follows one protocol: ask for the parameter unless repeating,
// record exactly one undo step, build the result in a working image (while a
// window-modal progress dialog counts the steps, for filters that have one)
// and hand the finished result to the canvas. The pixel work of each filter is a function of the source
// image, the parameter and a ProgressCallback, so it runs without any dialog.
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
    virtual bool apply(const QImage& source, QImage& result, int value, const ProgressCallback& progress) const = 0;

    // The pixels apply() would give at the samples of `grid` (inside
    // `source`), into `result`, which it makes a premultiplied ARGB image of
    // the grid's size: what a preview shows, at the cost of the samples alone.
    // False when `result` cannot be had. The default applies the pixel work to
    // the gathered samples, which is right for work that maps every pixel on
    // its own; work that reads other pixels overrides it. Called off the GUI
    // thread, one call at a time.
    virtual bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result, int value) const;
    // Whether applySampled() may be called on bands of a grid's rows at once,
    // from several threads, each band's pixels those of the whole grid. True
    // unless a filter says otherwise.
    virtual bool samplesRowsApart() const;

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

    // Makes `result` a premultiplied ARGB image of the grid's size, as
    // prepareResult() does; false (and `result` null) without the memory.
    static bool prepareSampled(const SampleGrid& grid, QImage& result);

private:
    QWidget* parentWidget() const;

    // Asks for the parameter in a SliderDialog starting at the remembered
    // value, previewing the choice on `canvas` while the dialog's "Preview"
    // box (remembered in the settings) is checked, and remembers an accepted
    // value. False when the user cancelled. The preview is gone on return.
    bool askParameter(Canvas* canvas);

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
