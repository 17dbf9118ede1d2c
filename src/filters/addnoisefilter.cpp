#include "addnoisefilter.h"

#include "runinbands.h"
#include "samplegrid.h"
#include "writablerows.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const Filter::Description addNoise = {
    QT_TRANSLATE_NOOP("Filter", "Add Noise"),
    "add-noise",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Amount"), "amount", 0, 100, 10),
     FilterParameter::yesNo(QT_TRANSLATE_NOOP("Filter", "Colour noise"), "color", true),
     FilterParameter::optionalInteger(QT_TRANSLATE_NOOP("Filter", "Seed"), "seed", 0, 2147483647)},
    QT_TRANSLATE_NOOP("Filter", "Adding noise..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

quint64 mixed(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct Noise
{
    quint64 seed;
    double amount;
    bool colour;

    quint32 onto(quint32 pixel, int x, int y) const
    {
        const quint32 alpha = pixel >> 24;
        if (alpha == 0)
            return pixel;
        const double grey = colour ? 0 : AddNoiseFilter::normal(seed, x, y, 0);
        const auto channel = [&](int shift, int index) {
            const double value = double((pixel >> shift) & 0xff) * 255.0 / alpha
                + amount * (colour ? AddNoiseFilter::normal(seed, x, y, index) : grey);
            return quint32(std::clamp(value, 0.0, 255.0) * alpha / 255.0 + 0.5);
        };
        return alpha << 24 | channel(16, 0) << 16 | channel(8, 1) << 8 | channel(0, 2);
    }
};

} // namespace

AddNoiseFilter::AddNoiseFilter(QObject* parent)
    : Filter(addNoise, parent)
    , currentSeed(QRandomGenerator::global()->generate64())
{
}

AddNoiseFilter::~AddNoiseFilter() = default;

double AddNoiseFilter::normal(quint64 seed, int x, int y, int channel)
{
    // Box-Muller on two uniform numbers in (0, 1] and [0, 1).
    const quint64 bits = mixed(seed ^ mixed((quint64(quint32(y)) << 32 | quint32(x)) * 4 + quint64(channel)));
    const double u = (double(bits >> 32) + 1.0) / 4294967296.0;
    const double v = double(bits & 0xffffffffu) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

quint64 AddNoiseFilter::seedOf(const FilterSettings& settings) const
{
    const QVariant given = settings.value(2);
    return given.isValid() ? quint64(given.toLongLong()) : currentSeed.load();
}

bool AddNoiseFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                           const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const Noise noise = {seedOf(settings), double(settings.integer(0)), settings.isOn(1)};
    const int width = source.width();
    const int height = source.height();
    const WritableRows rows(result);
    const bool done = run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
            quint32* out = rows[y];
            for (int x = 0; x < width; ++x)
                out[x] = noise.onto(in[x], x, y);
        }
    }, progress);
    if (done && !settings.value(2).isValid())
        currentSeed = QRandomGenerator::global()->generate64();
    return done;
}

bool AddNoiseFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                  const FilterSettings& settings) const
{
    if (!prepareSampled(grid, result))
        return false;
    const Noise noise = {seedOf(settings), double(settings.integer(0)), settings.isOn(1)};
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const int y = grid.rows[j];
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(int(j)));
        for (size_t i = 0; i < grid.columns.size(); ++i)
            out[i] = noise.onto(in[grid.columns[i]], grid.columns[i], y);
    }
    return true;
}
