/*
 * Runs a list of filters over many picture files without a window. exec() first parses the filter
 * calls and settles each output path, refusing the whole run on the first problem, before a
 * picture is read. Then each file becomes one task in a local thread pool, which loads it, applies
 * the filters in order, saves the result and prints a line. The tasks share the parsed calls, the
 * output list, two atomics and a locked printer, and exec() waits for them all before it returns.
 * A file that fails does not stop the others, but it changes the exit code.
 */
#include "batchrun.h"

#include "blendoverinplace.h"
#include "compositelayers.h"
#include "filter.h"
#include "filtercall.h"
#include "filterregistry.h"
#include "imageformats.h"
#include "loadimage.h"
#include "loadopenraster.h"
#include "saveopenraster.h"
#include "saveimage.h"
#include "threadcount.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The progress callback given to filters: it always asks them to go on, so a batch is not
// cancelled midway.
bool every_step(int)
{
    return true;
}

// Prints whole lines from any thread.
class LinePrinter
{
public:
    explicit LinePrinter(FILE* stream)
        : stream(stream)
    {
    }
    void print(const QString& line)
    {
        // Held over both the write and the flush, so that lines from different tasks do not mix.
        const std::lock_guard<std::mutex> lock(mutex);
        fputs(qPrintable(line + QLatin1Char('\n')), stream);
        fflush(stream);
    }

private:
    FILE* stream;
    std::mutex mutex;
};

// One instance of every filter, for their descriptions, owned by `parent`.
std::vector<const Filter*> described_filters(QObject* parent)
{
    // The pointers are good only as long as `parent` lives. The order is that of
    // FilterRegistry::entries().
    std::vector<const Filter*> filters;
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries())
        filters.push_back(entry.create(parent));
    return filters;
}

QString listing(const std::vector<const Filter*>& filters)
{
    QString text;
    for (const Filter* filter : filters) {
        text += filter->commandName() + QLatin1Char('\n');
        for (const FilterParameter& parameter : filter->description().parameters)
            text += QStringLiteral("    %1  %2\n").arg(QString::fromLatin1(parameter.name), parameter.describe());
    }
    return text;
}

// The same file, whether or not it exists yet.
QString file_key(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() resolves symbolic links but is empty for a file that does not exist; the
    // cleaned absolute path then stands in, so that "out/../a.png" and "a.png" still give one key.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The picture of `path` through `calls`, each filter laid on the picture as
// its description says. False with a reason when the file cannot be read or
// the memory cannot be had.
bool process(const QString& path, const std::vector<FilterCall>& calls, QImage* picture, QString* reason)
{
    if (ImageFormats::isOpenRaster(path)) {
        // The layers flattened, as they show.
        QList<Layer> layers;
        QStringList warnings;
        if (!load_open_raster(path, &layers, &warnings, reason))
            return false;
        *picture = QImage(layers.first().image.size(), QImage::Format_ARGB32_Premultiplied);
        if (picture->isNull()) {
            *reason = BatchRun::tr("out of memory");
            return false;
        }
        composite_layers(layers, picture->rect(), picture);
    } else if (!load_image(path, picture, reason)) {
        return false;
    }
    // Filters of its own: a filter's work may keep tables or random numbers
    // between runs, which other files' threads must not share.
    QObject owner;
    for (const FilterCall& call : calls) {
        // call.filter is an index into the registry's entries. Each filter works on the picture
        // the one before it left.
        const Filter* filter = FilterRegistry::entries()[size_t(call.filter)].create(&owner);
        QImage result;
        if (!filter->isReady() || !filter->apply(*picture, result, call.settings, every_step)) {
            *reason = BatchRun::tr("%1 could not be applied (out of memory)").arg(filter->commandName());
            return false;
        }
        // A source-over filter yields only what is to be laid on the picture, so the two are
        // blended into result first; with another composition mode result replaces the picture as
        // it is.
        if (filter->description().composition == QPainter::CompositionMode_SourceOver)
            blend_over_in_place(result, *picture);
        *picture = std::move(result);
    }
    return true;
}

// As File, Save writes: an OpenRaster file of one layer, or an image file.
bool save(const QImage& picture, const QString& path, QString* reason)
{
    if (ImageFormats::isOpenRaster(path)) {
        Layer layer;
        layer.image = picture;
        layer.name = BatchRun::tr("Background");
        return save_open_raster({layer}, path, reason);
    }
    return save_image(picture, path, reason);
}

} // namespace

BatchRun::BatchRun(const CommandLine::Batch& batch)
    : batch(batch)
{
}

int BatchRun::exec(FILE* output, FILE* errors) const
{
    LinePrinter errorLines(errors);
    const QString program = QCoreApplication::applicationName();
    // Prints the reason and hands back the exit code, so that a check can refuse and return in one
    // statement.
    const auto refuse = [&](const QString& reason) {
        errorLines.print(QStringLiteral("%1: %2").arg(program, reason));
        return refused;
    };

    QObject owner;
    const std::vector<const Filter*> filters = described_filters(&owner);
    if (batch.listsFilters) {
        fputs(qPrintable(listing(filters)), output);
        return succeeded;
    }
    // Every call is parsed up front, so a mistake in the last filter is found before the first
    // file is touched.
    std::vector<FilterCall> calls;
    for (const QString& text : batch.filters) {
        FilterCall call;
        QString reason;
        if (!FilterCall::parse(text, filters, &call, &reason))
            return refuse(reason);
        calls.push_back(call);
    }

    // Where each result goes, checked before any file is read.
    QStringList outputs;
    QSet<QString> inputKeys;
    // The keys of all inputs are gathered before the loop below, so that an output is checked
    // against later inputs as well as its own.
    for (const QString& input : batch.inputs)
        inputKeys.insert(file_key(input));
    QSet<QString> outputKeys;
    for (const QString& input : batch.inputs) {
        QString target = batch.output;
        if (target.isEmpty()) {
            const QFileInfo info(input);
            const QString suffix = batch.format.isEmpty() ? info.suffix() : batch.format;
            // completeBaseName() drops only the last suffix: "photo.v2.png" with the format "jpg"
            // and the folder "out" becomes "out/photo.v2.jpg".
            target = QDir(batch.outputFolder).filePath(info.completeBaseName() + QLatin1Char('.') + suffix);
        }
        // In lower case, so that "A.PNG" matches the writer's "png". OpenRaster is tested
        // separately because it has a writer of its own.
        const QString suffix = QFileInfo(target).suffix().toLower();
        if (!ImageFormats::isOpenRaster(target) && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
            return refuse(tr("no image format can be written for \"%1\"").arg(target));
        const QString key = file_key(target);
        if (inputKeys.contains(key) && !batch.overwrite)
            return refuse(tr("\"%1\" would replace an input; give --overwrite to let it").arg(target));
        // Inputs of the same name from different folders would meet here, and the tasks would
        // write one file at the same time.
        if (outputKeys.contains(key))
            return refuse(tr("two files would be written to \"%1\"").arg(target));
        outputKeys.insert(key);
        outputs << target;
    }
    // Made only after every check has passed, so a run refused by them leaves no new folder
    // behind.
    if (!batch.outputFolder.isEmpty() && !QDir().mkpath(batch.outputFolder))
        return refuse(tr("the folder \"%1\" cannot be made").arg(batch.outputFolder));

    // Files at once up to the threads; each file's pixel work takes its share
    // of them.
    const int count = int(batch.inputs.size());
    const int threads = thread_count();
    // With 8 threads and 3 files, 3 run at once with 2 threads each; with 20 files, 8 run at once
    // with 1 each. The lower bound of 1 keeps the division below valid when there are no inputs.
    const int atOnce = std::max(1, std::min(threads, count));
    const int threadsEach = std::max(1, threads / atOnce);
    std::atomic<int> done {0};
    std::atomic<bool> failed {false};
    QThreadPool pool;
    pool.setMaxThreadCount(atOnce);
    for (int i = 0; i < count; ++i) {
        // The locals are captured by reference, which holds because waitForDone() runs before they
        // go out of scope; i is copied, as the loop changes it.
        pool.start([&, i]() {
            // The cap is kept per thread, so it has to be made inside the task, on the worker
            // itself.
            const ThreadCountCap cap(threadsEach);
            const QString& input = batch.inputs[i];
            QImage picture;
            QString reason;
            // The && skips saving when processing failed, and reason then comes from whichever
            // step failed.
            const bool written = process(input, calls, &picture, &reason) && save(picture, outputs[i], &reason);
            // Counts files in the order they finish, so the number printed need not be the input's
            // position in the list.
            const int finished = ++done;
            if (written) {
                errorLines.print(QStringLiteral("%1: [%2/%3] %4 -> %5")
                                     .arg(program).arg(finished).arg(count).arg(input, outputs[i]));
            } else {
                failed = true;
                errorLines.print(QStringLiteral("%1: [%2/%3] %4: %5")
                                     .arg(program).arg(finished).arg(count).arg(input, reason));
            }
        });
    }
    pool.waitForDone();
    // Read after the wait, when no task can still set it.
    return failed ? someFailed : succeeded;
}
