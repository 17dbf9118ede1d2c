/*
 * Supplies the defaults a filter inherits and the buffer and sampling helpers its pixel work can
 * build on. A sampled run takes one of two paths: applySampled() gathers the samples first and
 * runs apply() on them, while applyAround() runs apply() on a piece of the source and gathers
 * afterwards. On both, a null result goes with false.
 */
#include "filter.h"

#include "memorypool.h"
#include "samplegrid.h"

#include <QImage>

#include <algorithm>
#include <utility>

namespace {

// The progress callback of sampled runs, which show no progress: true lets the work go on to its
// end.
bool every_step(int)
{
    return true;
}

} // namespace

Filter::Filter(Description description, QObject* parent)
    : QObject(parent)
    , info(std::move(description))
{
}

Filter::~Filter() = default;

QString Filter::name() const
{
    return tr(info.name);
}

QString Filter::commandName() const
{
    return QString::fromLatin1(info.commandName);
}

FilterSettings Filter::defaultSettings() const
{
    return FilterSettings::defaults(info.parameters);
}

bool Filter::isReady() const
{
    return true;
}

int Filter::stepCount(const QSize& area, const FilterSettings&) const
{
    return area.height() - 1;
}

bool Filter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                          const FilterSettings& settings) const
{
    const QImage samples = grid.gather(source);
    if (samples.isNull()) {
        result = QImage();
        return false;
    }
    return apply(samples, result, settings, every_step);
}

bool Filter::samplesRowsApart() const
{
    return true;
}

bool Filter::prepareResult(const QImage& source, QImage& result)
{
    // A buffer shared with another QImage is not reused, since the first scanLine() would detach
    // it and copy pixels about to be overwritten.
    if (result.size() != source.size() || result.format() != QImage::Format_ARGB32_Premultiplied
        || !result.isDetached()) {
        // The old buffer goes first, so that the two never need memory together.
        result = QImage();
        result = MemoryPool::instance().takeImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    }
    return !result.isNull();
}

bool Filter::prepareSampled(const SampleGrid& grid, QImage& result)
{
    if (result.size() != grid.size() || result.format() != QImage::Format_ARGB32_Premultiplied
        || !result.isDetached())
        result = QImage(grid.size(), QImage::Format_ARGB32_Premultiplied);
    return !result.isNull();
}

void Filter::copyPixels(const QImage& source, QImage& result)
{
    // Four bytes a pixel, so both images must be 32-bit ones of the same size.
    const size_t rowBytes = size_t(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::copy_n(source.constScanLine(y), rowBytes, result.scanLine(y));
}

bool Filter::applyAround(const QImage& source, const SampleGrid& grid, QImage& result,
                         const FilterSettings& settings, int reach, int alignment) const
{
    // Cut at the picture's edge, so that apply() meets the same border there as in a full run.
    QRect around = grid.area.adjusted(-reach, -reach, reach, reach) & source.rect();
    // Rounded down so that positions modulo `alignment` survive the copy: with 8, a left of 13
    // becomes 8, and source column 13 is column 5 of the copy, which is 13 % 8. The intersection
    // has already ruled out negative values, which would round up.
    around.setLeft(around.left() / alignment * alignment);
    around.setTop(around.top() / alignment * alignment);
    QImage worked;
    if (!apply(source.copy(around), worked, settings, every_step)) {
        result = QImage();
        return false;
    }
    // The samples are given in source coordinates, but `worked` begins at the corner of `around`.
    SampleGrid inside = grid;
    for (int& column : inside.columns)
        column -= around.left();
    for (int& row : inside.rows)
        row -= around.top();
    result = inside.gather(worked);
    return !result.isNull();
}
