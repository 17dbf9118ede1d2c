/*
 * Fills square cells of an image with their mean colour. A full run in apply() goes over the image
 * by rows of cells, summing the channels of a whole cell row and then writing each cell's rounded
 * mean. A preview takes applySampled() instead, which reads the same clamped cell size and passes
 * it on to applyAround().
 */
#include "pixelatefilter.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>
#include <QSize>

#include <algorithm>

namespace {

const Filter::Description pixelate = {
    QT_TRANSLATE_NOOP("Filter", "Pixelate"),
    "pixelate",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Cell size"), "cell", 2, 256, 8)},
    QT_TRANSLATE_NOOP("Filter", "Pixelating..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

} // namespace

PixelateFilter::PixelateFilter(QObject* parent)
    : Filter(pixelate, parent)
{
}

PixelateFilter::~PixelateFilter() = default;

bool PixelateFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                           const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const int cell = std::clamp(settings.integer(0), 2, 256);
    const int width = source.width();
    const int height = source.height();
    // Rounded up, so a short last row of cells counts too: height 20 with cell 8 gives 27 / 8 = 3
    // rows, the last one 4 pixels tall.
    const int cellRows = (height + cell - 1) / cell;
    const WritableRows rows(result);
    // Bands of cell rows; a step is one row of cells.
    return run_in_bands(cellRows, band_rows(cellRows, qint64(width) * cell), [&](int begin, int end) {
        // Four sums per cell in the order blue, green, red, alpha, owned by the band so that bands
        // share nothing they write. 32 bits are enough: the largest cell adds up to 256 * 256 *
        // 255 = 16711680.
        std::vector<quint32> sums(size_t((width + cell - 1) / cell) * 4);
        for (int cellRow = begin; cellRow < end; ++cellRow) {
            const int top = cellRow * cell;
            const int bottom = std::min(top + cell, height);
            std::fill(sums.begin(), sums.end(), 0u);
            for (int y = top; y < bottom; ++y) {
                const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    quint32* sum = sums.data() + size_t(x / cell) * 4;
                    const quint32 pixel = line[x];
                    sum[0] += pixel & 0xff;
                    sum[1] += (pixel >> 8) & 0xff;
                    sum[2] += (pixel >> 16) & 0xff;
                    sum[3] += pixel >> 24;
                }
            }
            for (int left = 0; left < width; left += cell) {
                const int right = std::min(left + cell, width);
                // The real number of pixels, smaller for cells cut short by the right or bottom
                // edge, so these are not darkened.
                const quint32 count = quint32((right - left) * (bottom - top));
                const quint32* sum = sums.data() + size_t(left / cell) * 4;
                // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4
                // = 3. No mean exceeds 255, so the shifted channels do not overlap.
                const quint32 mean = (sum[0] + count / 2) / count | (sum[1] + count / 2) / count << 8
                    | (sum[2] + count / 2) / count << 16 | (sum[3] + count / 2) / count << 24;
                for (int y = top; y < bottom; ++y)
                    std::fill(rows[y] + left, rows[y] + right, mean);
            }
        }
    }, progress);
}

bool PixelateFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                  const FilterSettings& settings) const
{
    const int cell = std::clamp(settings.integer(0), 2, 256);
    return applyAround(source, grid, result, settings, cell, cell);
}

bool PixelateFilter::samplesRowsApart() const
{
    // Sample rows may fall into one cell and share its mean, so render_preview() computes the
    // whole grid in one call.
    return false;
}

int PixelateFilter::stepCount(const QSize& area, const FilterSettings& settings) const
{
    const int cell = std::clamp(settings.integer(0), 2, 256);
    return (area.height() + cell - 1) / cell - 1;
}
