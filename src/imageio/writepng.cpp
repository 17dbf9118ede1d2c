#include "writepng.h"

#include "runinbands.h"
#include "vectorclones.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QMap>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

namespace {

// The level a save gets by default: on filtered rows of a photo, zlib's fast
// match search of level 2 compresses as well as the lazy one of level 6, in a
// third of the time.
constexpr int defaultLevel = 2;
// A band's share of the image data, before filtering: large enough that the
// joins cost nothing in size, small enough for many bands per thread.
constexpr qint64 bandBytes = 1 << 20;
// The history a band's stream may refer back to: deflate's whole window.
constexpr int windowBytes = 32768;

void append_be32(std::vector<uchar>& out, quint32 value)
{
    uchar bytes[4];
    qToBigEndian(value, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

// One whole chunk: length, type, data and the CRC-32 of type and data.
void append_chunk(std::vector<uchar>& out, const char* type, const std::vector<uchar>& data)
{
    append_be32(out, quint32(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, quint32(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

void append_bytes(std::vector<uchar>& out, const QByteArray& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// `bytes` as a zlib stream; empty when memory runs out.
QByteArray compressed(const QByteArray& bytes)
{
    uLongf length = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.constData()),
                  uLong(bytes.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return QByteArray();
    out.truncate(qsizetype(length));
    return out;
}

// The text chunks of Qt's writer: per key (cut to 79 Latin-1 characters), a
// tEXt of the Latin-1 value, or an iTXt of its UTF-8 when it holds
// characters Latin-1 text may not, each compressed (zTXt, or a compressed
// iTXt) from 40 characters on.
void append_text(std::vector<uchar>& out, const QImage& image)
{
    QMap<QString, QString> text;
    for (const QString& key : image.textKeys())
        if (!key.isEmpty())
            text.insert(key, image.text(key));
    for (auto it = text.constBegin(); it != text.constEnd(); ++it) {
        const QString& value = it.value();
        const bool compress = value.size() >= 40;
        const bool international = std::any_of(value.begin(), value.end(), [](QChar c) {
            const uchar cell = c.cell();
            return c.row() != 0 || (cell < 0x20 && cell != '\n') || (cell > 0x7e && cell < 0xa0);
        });
        std::vector<uchar> data;
        append_bytes(data, QStringView(it.key()).left(79).toLatin1());
        data.push_back(0);
        if (international) {
            data.push_back(compress ? 1 : 0);
            data.push_back(0);
            append_bytes(data, QByteArrayLiteral("UTF-8"));
            data.push_back(0);
            append_bytes(data, it.key().toUtf8());
            data.push_back(0);
            append_bytes(data, compress ? compressed(value.toUtf8()) : value.toUtf8());
            append_chunk(out, "iTXt", data);
        } else if (compress) {
            data.push_back(0);
            append_bytes(data, compressed(value.toLatin1()));
            append_chunk(out, "zTXt", data);
        } else {
            append_bytes(data, value.toLatin1());
            append_chunk(out, "tEXt", data);
        }
    }
}

// The signature and every chunk before the image data.
std::vector<uchar> png_header(const QImage& image, bool opaque)
{
    std::vector<uchar> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uchar> header;
    append_be32(header, quint32(image.width()));
    append_be32(header, quint32(image.height()));
    // 8 bits, RGB or RGBA, deflate, adaptive filters, not interlaced.
    header.insert(header.end(), {8, uchar(opaque ? 2 : 6), 0, 0, 0});
    append_chunk(out, "IHDR", header);
    if (image.colorSpace().isValid()) {
        QByteArray name = image.colorSpace().description().toLatin1().left(79);
        if (name.isEmpty())
            name = QByteArrayLiteral("Custom");
        std::vector<uchar> profile;
        append_bytes(profile, name);
        profile.push_back(0);
        profile.push_back(0);
        append_bytes(profile, compressed(image.colorSpace().iccProfile()));
        append_chunk(out, "iCCP", profile);
    }
    if (image.offset() != QPoint(0, 0)) {
        std::vector<uchar> offset;
        append_be32(offset, quint32(image.offset().x()));
        append_be32(offset, quint32(image.offset().y()));
        offset.push_back(0); // in pixels
        append_chunk(out, "oFFs", offset);
    }
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        std::vector<uchar> resolution;
        append_be32(resolution, quint32(image.dotsPerMeterX()));
        append_be32(resolution, quint32(image.dotsPerMeterY()));
        resolution.push_back(1); // per metre
        append_chunk(out, "pHYs", resolution);
    }
    append_text(out, image);
    return out;
}

bool is_opaque(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32)
        return true;
    std::atomic<bool> opaque {true};
    const int width = image.width();
    run_in_bands(image.height(), band_rows(image.height(), width), [&](int begin, int end) {
        for (int y = begin; y < end && opaque.load(std::memory_order_relaxed); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            quint32 all = 0xff000000u;
            for (int x = 0; x < width; ++x)
                all &= line[x];
            if (all != 0xff000000u)
                opaque = false;
        }
    }, ProgressCallback());
    return opaque;
}

// The rows [begin, end) as the file's bytes, RGB or RGBA, one after the other.
void file_rows(const QImage& image, bool opaque, int begin, int end, uchar* out)
{
    const int width = image.width();
    if (opaque) {
        for (int y = begin; y < end; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x, out += 3) {
                out[0] = uchar(qRed(line[x]));
                out[1] = uchar(qGreen(line[x]));
                out[2] = uchar(qBlue(line[x]));
            }
        }
        return;
    }
    // Qt's own conversion, on a view of the rows: the file holds what its
    // writer would have written.
    QImage straight;
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        const QImage view(image.constScanLine(begin), width, end - begin, image.bytesPerLine(), image.format());
        straight = view.convertToFormat(QImage::Format_ARGB32);
        if (straight.isNull())
            throw std::bad_alloc();
    }
    for (int y = begin; y < end; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(straight.isNull() ? image.constScanLine(y)
                                                                           : straight.constScanLine(y - begin));
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = uchar(qRed(line[x]));
            out[1] = uchar(qGreen(line[x]));
            out[2] = uchar(qBlue(line[x]));
            out[3] = uchar(qAlpha(line[x]));
        }
    }
}

// The five row filters, as predictions of a byte from the one `bpp` bytes
// to its left (a), the one above (b) and the one above that (c).
enum Filter { None, Sub, Up, Average, Paeth, filterCount };

PINTAMO_VECTOR_STEP int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

template<Filter filter>
PINTAMO_VECTOR_STEP int predict(int a, int b, int c)
{
    if constexpr (filter == None)
        return 0;
    else if constexpr (filter == Sub)
        return a;
    else if constexpr (filter == Up)
        return b;
    else if constexpr (filter == Average)
        return (a + b) >> 1;
    else
        return paeth(a, b, c);
}

// `row` filtered with `filter` against `prior` (the row above, zeros for the
// first) into `out`; returns the sum of the filtered bytes as signed
// magnitudes, the size estimate the filter is chosen by.
template<Filter filter>
PINTAMO_VECTOR_STEP quint64 filter_row(const uchar* row, const uchar* prior, int bytes, int bpp, uchar* out)
{
    quint64 sum = 0;
    for (int i = 0; i < bpp; ++i) {
        out[i] = uchar(row[i] - predict<filter>(0, prior[i], 0));
        sum += std::min(out[i], uchar(256 - out[i]));
    }
    for (int i = bpp; i < bytes; ++i) {
        out[i] = uchar(row[i] - predict<filter>(row[i - bpp], prior[i], prior[i - bpp]));
        sum += std::min(out[i], uchar(256 - out[i]));
    }
    return sum;
}

// `row` into `out` (its filter type byte first, then the bytes) with the
// filter whose bytes sum smallest, as libpng chooses; `scratch` holds
// filterCount rows of `bytes`. Every version of it writes the same bytes.
PINTAMO_VECTOR_CLONES void filter_adaptively(const uchar* row, const uchar* prior, int bytes, int bpp, uchar* scratch,
                                             uchar* out)
{
    const auto scratch_row = [&](int filter) { return scratch + size_t(filter) * size_t(bytes); };
    const quint64 sums[filterCount] = {filter_row<None>(row, prior, bytes, bpp, scratch_row(None)),
                                       filter_row<Sub>(row, prior, bytes, bpp, scratch_row(Sub)),
                                       filter_row<Up>(row, prior, bytes, bpp, scratch_row(Up)),
                                       filter_row<Average>(row, prior, bytes, bpp, scratch_row(Average)),
                                       filter_row<Paeth>(row, prior, bytes, bpp, scratch_row(Paeth))};
    // The first of the smallest, as a strict comparison keeps it.
    const int best = int(std::min_element(sums, sums + filterCount) - sums);
    out[0] = uchar(best);
    std::memcpy(out + 1, scratch_row(best), size_t(bytes));
}

// The zlib stream's two header bytes for `level`: deflate with a 32 KiB
// window, the level's class, the check bits.
void append_zlib_header(std::vector<uchar>& out, int level)
{
    const int cmf = 0x78;
    const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    int flg = levelClass << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    out.push_back(uchar(cmf));
    out.push_back(uchar(flg));
}

// One band of the image data, deflated and framed as an IDAT chunk.
struct Band
{
    std::vector<uchar> chunk;
    uLong adler = 1;
    uLong length = 0;
    std::atomic<bool> done {false};
};

// The band of rows [begin, end) into `band`: `last` ends the deflate stream,
// the others end on a byte boundary. Throws std::bad_alloc when memory runs
// out.
void encode_band(const QImage& image, bool opaque, int level, int begin, int end, bool last, Band& band)
{
    const int bpp = opaque ? 3 : 4;
    const int rowBytes = image.width() * bpp;
    const qint64 stride = qint64(rowBytes) + 1;
    // The rows before the band that fill deflate's window, filtered again
    // here exactly as their own band filters them; and the row above those.
    const int historyRows = std::min<qint64>(begin, (windowBytes + stride - 1) / stride);
    const int first = begin - historyRows;
    const int rawFirst = std::max(0, first - 1);
    // Every byte of these is written before it is read: left unset, they
    // cost neither a pass of zeros nor, mostly, fresh pages.
    const std::unique_ptr<uchar[]> raw(new uchar[size_t(end - rawFirst) * size_t(rowBytes)]);
    file_rows(image, opaque, rawFirst, end, raw.get());
    const std::vector<uchar> zeros(first == 0 ? size_t(rowBytes) : 0, 0);
    const std::unique_ptr<uchar[]> scratch(new uchar[size_t(filterCount) * size_t(rowBytes)]);
    const size_t filteredBytes = size_t(end - first) * size_t(stride);
    const std::unique_ptr<uchar[]> filtered(new uchar[filteredBytes]);
    for (int y = first; y < end; ++y) {
        const uchar* row = raw.get() + size_t(y - rawFirst) * size_t(rowBytes);
        const uchar* prior = y == 0 ? zeros.data() : row - rowBytes;
        filter_adaptively(row, prior, rowBytes, bpp, scratch.get(), filtered.get() + size_t(y - first) * size_t(stride));
    }
    const size_t historyBytes = size_t(historyRows) * size_t(stride);
    const uchar* data = filtered.get() + historyBytes;
    band.length = uLong(filteredBytes - historyBytes);
    band.adler = adler32(adler32(0, nullptr, 0), data, uInt(band.length));

    z_stream stream {};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    if (historyBytes > 0) {
        const size_t window = std::min<size_t>(historyBytes, windowBytes);
        deflateSetDictionary(&stream, data - window, uInt(window));
    }
    std::vector<uchar>& chunk = band.chunk;
    // Length and type first, the length filled in below; the zlib header
    // opens the first band.
    chunk.assign(8, 0);
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    if (begin == 0)
        append_zlib_header(chunk, level);
    size_t at = chunk.size();
    // The bound, and a little for the flush's empty block.
    chunk.resize(at + deflateBound(&stream, band.length) + 16);
    stream.next_in = const_cast<uchar*>(data);
    stream.avail_in = uInt(band.length);
    int status;
    do {
        if (at == chunk.size())
            chunk.resize(chunk.size() + 4096);
        stream.next_out = chunk.data() + at;
        stream.avail_out = uInt(chunk.size() - at);
        status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        at = chunk.size() - stream.avail_out;
    } while (status == Z_OK && (stream.avail_out == 0 || (last && status != Z_STREAM_END)));
    deflateEnd(&stream);
    // A flush that had filled the output exactly finds nothing more to do.
    if (last ? status != Z_STREAM_END : status != Z_OK && status != Z_BUF_ERROR)
        throw std::bad_alloc();
    chunk.resize(at);
    qToBigEndian(quint32(at - 8), chunk.data());
    const quint32 crc = quint32(crc32(0, chunk.data() + 4, uInt(at - 4)));
    append_be32(chunk, crc);
}

bool write_all(QIODevice* device, const std::vector<uchar>& bytes)
{
    return device->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

int png_compression_level(int quality)
{
    return quality < 0 ? defaultLevel : (100 - std::min(quality, 100)) * 9 / 91;
}

PngWrite write_png(const QImage& image, QIODevice* device, int level, const ProgressCallback& progress)
{
    const bool opaque = is_opaque(image);
    if (!write_all(device, png_header(image, opaque)))
        return PngWrite::DeviceFailed;

    const int height = image.height();
    const qint64 rowBytes = qint64(image.width()) * (opaque ? 3 : 4);
    const int bandRowCount = int(std::clamp<qint64>(bandBytes / rowBytes, 1, height));
    const int bandCount = (height + bandRowCount - 1) / bandRowCount;
    std::deque<Band> bands(static_cast<size_t>(bandCount));
    std::atomic<bool> outOfMemory {false};
    // Bands done, in order, go to the device on the calling thread; their
    // memory goes with them.
    int written = 0;
    bool writeFailed = false;
    const auto write_done = [&] {
        for (; written < bandCount && bands[size_t(written)].done.load(std::memory_order_acquire); ++written) {
            Band& band = bands[size_t(written)];
            writeFailed = writeFailed || !write_all(device, band.chunk);
            band.chunk = std::vector<uchar>();
        }
        return !writeFailed;
    };
    const bool finished = run_in_bands(height, bandRowCount, [&](int begin, int end) {
        Band& band = bands[size_t(begin / bandRowCount)];
        if (!outOfMemory.load(std::memory_order_relaxed)) {
            try {
                encode_band(image, opaque, level, begin, end, end == height, band);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
        band.done.store(true, std::memory_order_release);
    }, [&](int step) {
        return !outOfMemory.load(std::memory_order_relaxed) && write_done() && (!progress || progress(step));
    });
    if (outOfMemory)
        return PngWrite::OutOfMemory;
    if (writeFailed)
        return PngWrite::DeviceFailed;
    if (!finished)
        return PngWrite::Cancelled;
    if (!write_done())
        return PngWrite::DeviceFailed;

    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : bands)
        adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    std::vector<uchar> end;
    std::vector<uchar> checksum;
    append_be32(checksum, quint32(adler));
    append_chunk(end, "IDAT", checksum);
    append_chunk(end, "IEND", {});
    return write_all(device, end) ? PngWrite::Written : PngWrite::DeviceFailed;
}
