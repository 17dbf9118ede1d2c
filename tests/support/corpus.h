#pragma once

// Generators of image files, well-formed and hostile, for the tests of
// opening. Every file is built here from code, as bytes in memory: with Qt's
// writers (then cut, corrupted or rearranged), or byte by byte where Qt
// cannot write the case (GIF, RLE BMP, CMYK JPEG, headers that lie).

#include "pngchunk.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <array>

namespace corpus {

// --- bytes ---------------------------------------------------------------

inline void append_le16(QByteArray* out, quint16 value)
{
    out->append(char(value & 0xff)).append(char(value >> 8));
}

inline void append_le32(QByteArray* out, quint32 value)
{
    append_le16(out, quint16(value & 0xffff));
    append_le16(out, quint16(value >> 16));
}

inline void append_be16(QByteArray* out, quint16 value)
{
    out->append(char(value >> 8)).append(char(value & 0xff));
}

// Seeded, so that every run sees the same bytes.
inline QByteArray random_bytes(int count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// --- images through Qt's writers -------------------------------------------

inline QByteArray encoded(const QImage& image, const char* format, int quality = -1,
                          bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// A picture with detail everywhere, so that every part of its file carries
// image data and a cut anywhere loses some of it.
inline QImage busy_picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator generator(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / qMax(1, width - 1), (y * 255) / qMax(1, height - 1),
                          int(generator.bounded(64)) + 96);
    }
    return image;
}

// Gradients only: a picture lossy formats keep within a few levels.
inline QImage smooth_picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

// --- PNG -------------------------------------------------------------------

// A PNG of the given IHDR fields whose image data is `rows` (each row its
// filter byte and samples), zlib-compressed; `ancillary` chunks go before IDAT.
inline QByteArray png_file(quint32 width, quint32 height, int bitDepth, int colourType,
                           const QByteArray& rows, const QByteArray& ancillary = QByteArray())
{
    QByteArray header;
    pngchunk::append_be32(&header, width);
    pngchunk::append_be32(&header, height);
    header.append(char(bitDepth)).append(char(colourType)).append('\0').append('\0').append('\0');
    // qCompress puts the uncompressed size in front of a plain zlib stream.
    const QByteArray zlib = qCompress(rows, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngchunk::chunk("IHDR", header) + ancillary
        + pngchunk::chunk("IDAT", zlib) + pngchunk::chunk("IEND", QByteArray());
}

// A PNG whose header claims width x height but holds almost no data.
inline QByteArray png_claiming(quint32 width, quint32 height)
{
    return png_file(width, height, 8, 6, QByteArray(1, '\0'));
}

// A complete, valid 1-bit grey PNG of width x height, all black: small on
// disk however large it decodes.
inline QByteArray png_black(quint32 width, quint32 height)
{
    QByteArray row(1 + int((width + 7) / 8), '\0');
    QByteArray rows;
    rows.reserve(row.size() * int(height));
    for (quint32 y = 0; y < height; ++y)
        rows.append(row);
    return png_file(width, height, 1, 0, rows);
}

// 2 x 1 grey with alpha (colour type 4): white at half opacity, mid grey at
// a quarter.
inline QByteArray png_grey_alpha()
{
    return png_file(2, 1, 8, 4, QByteArray("\x00" "\xff\x80" "\x80\x40", 5));
}

// 2 x 2 pixels of 16-bit RGB with white as its transparent colour (tRNS):
// white, a white that differs in the last bit of blue, brown, white again;
// Adam7-interlaced when asked (2 x 2 pixels fill passes 1, 6 and 7).
inline QByteArray png_rgb16_keyed(bool interlaced)
{
    const auto pixel = [](QByteArray* out, quint16 r, quint16 g, quint16 b) {
        append_be16(out, r);
        append_be16(out, g);
        append_be16(out, b);
    };
    QByteArray rows;
    if (interlaced) {
        rows.append('\0');
        pixel(&rows, 0xffff, 0xffff, 0xffff);
        rows.append('\0');
        pixel(&rows, 0xffff, 0xffff, 0xfffe);
    } else {
        rows.append('\0');
        pixel(&rows, 0xffff, 0xffff, 0xffff);
        pixel(&rows, 0xffff, 0xffff, 0xfffe);
    }
    rows.append('\0');
    pixel(&rows, 0x8000, 0x4000, 0x2000);
    pixel(&rows, 0xffff, 0xffff, 0xffff);
    QByteArray key;
    pixel(&key, 0xffff, 0xffff, 0xffff);
    QByteArray png = png_file(2, 2, 16, 2, rows, pngchunk::chunk("tRNS", key));
    if (interlaced) { // the interlace method, the last IHDR field, and its CRC
        png[28] = 1;
        const QByteArray header = png.mid(12, 17);
        QByteArray crc;
        pngchunk::append_be32(&crc, pngchunk::crc32_of(header));
        png.replace(29, 4, crc);
    }
    return png;
}

// Offset of the first chunk of `type`, or -1.
inline int png_chunk_offset(const QByteArray& png, const char* type)
{
    int offset = 8;
    while (offset + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + offset);
        if (png.mid(offset + 4, 4) == QByteArray(type, 4))
            return offset;
        offset += 12 + int(length);
    }
    return -1;
}

// `png` with the stored CRC of its first chunk of `type` made wrong.
inline QByteArray png_with_bad_crc(QByteArray png, const char* type)
{
    const int offset = png_chunk_offset(png, type);
    const quint32 length = qFromBigEndian<quint32>(png.constData() + offset);
    png[offset + 8 + int(length)] = char(png[offset + 8 + int(length)] ^ 0x55);
    return png;
}

// `png` with a text chunk inserted after IHDR.
inline QByteArray png_with_text(const QByteArray& png)
{
    const int afterHeader = 8 + 25;
    return png.left(afterHeader) + pngchunk::chunk("tEXt", QByteArray("Comment\0corpus", 14))
        + png.mid(afterHeader);
}

// --- JPEG ------------------------------------------------------------------

// The end of the segment whose marker is at `offset`: for a scan, the end
// of its entropy-coded data, which runs to the next marker that is neither a
// stuffed 0xff00 nor a restart marker.
inline int jpeg_segment_end(const QByteArray& jpeg, int offset)
{
    int end = offset + 2 + int(qFromBigEndian<quint16>(jpeg.constData() + offset + 2));
    if (quint8(jpeg[offset + 1]) != 0xda)
        return end;
    const auto at = [&jpeg](int i) { return quint8(jpeg[i]); };
    while (end + 1 < jpeg.size()
           && !(at(end) == 0xff && at(end + 1) != 0 && (at(end + 1) < 0xd0 || at(end + 1) > 0xd7)))
        ++end;
    return end;
}

// Offsets of every marker of `code` (0xda: start of scan) in a JPEG written
// by Qt, found by walking the segments from SOI to EOI.
inline QList<int> jpeg_marker_offsets(const QByteArray& jpeg, quint8 code)
{
    QList<int> offsets;
    for (int offset = 2; offset + 4 <= jpeg.size() && quint8(jpeg[offset + 1]) != 0xd9;
         offset = jpeg_segment_end(jpeg, offset))
        if (quint8(jpeg[offset + 1]) == code)
            offsets.append(offset);
    return offsets;
}

// A progressive JPEG of a smooth width x height picture holding `scans`
// scans: the smallest first-pass scan of a normal progressive file,
// repeated. Decoders accept the repeats (each rewrites the same
// coefficients) but work through the whole picture for every one of them.
inline QByteArray jpeg_with_scans(int width, int height, int scans)
{
    const QByteArray jpeg = encoded(smooth_picture(width, height), "jpeg", 75, true);
    const QList<int> starts = jpeg_marker_offsets(jpeg, 0xda);
    int best = -1;
    int bestEnd = 0;
    for (const int start : starts) {
        const int headerEnd = start + 2 + int(qFromBigEndian<quint16>(jpeg.constData() + start + 2));
        if (quint8(jpeg[headerEnd - 1]) >> 4)
            continue; // a refinement pass: repeating it would change the picture
        const int end = jpeg_segment_end(jpeg, start);
        if (best < 0 || end - start < bestEnd - best) {
            best = start;
            bestEnd = end;
        }
    }
    const QByteArray scan = jpeg.mid(best, bestEnd - best);
    QByteArray repeated;
    repeated.reserve(scan.size() * (scans - starts.size()));
    for (int i = int(starts.size()); i < scans; ++i)
        repeated.append(scan);
    return jpeg.left(bestEnd) + repeated + jpeg.mid(bestEnd);
}

// Bits, most significant first, as JPEG entropy-coded data (0xff stuffed).
class JpegBitWriter
{
public:
    void put(quint32 bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current = quint8((current << 1) | ((bits >> i) & 1u));
            if (++used == 8)
                flush();
        }
    }
    QByteArray finish()
    {
        while (used != 0)
            put(1, 1);
        return bytes;
    }

private:
    void flush()
    {
        bytes.append(char(current));
        if (current == 0xff)
            bytes.append('\0');
        current = 0;
        used = 0;
    }
    QByteArray bytes;
    quint8 current = 0;
    int used = 0;
};

inline QByteArray jpeg_segment(quint8 marker, const QByteArray& data)
{
    QByteArray segment;
    segment.append(char(0xff)).append(char(marker));
    append_be16(&segment, quint16(data.size() + 2));
    return segment + data;
}

// A baseline CMYK JPEG with an Adobe marker, as Photoshop writes them (ink
// stored inverted: 255 is no ink), 8 x 8 flat blocks side by side, one per
// entry of `inverted`. Quantisation by 1 and flat blocks make the decoded
// samples exact.
inline QByteArray jpeg_cmyk(const QList<std::array<quint8, 4>>& inverted)
{
    QByteArray jpeg("\xff\xd8", 2);
    QByteArray adobe("Adobe\x00\x64\x00\x00\x00\x00\x00", 12);
    jpeg += jpeg_segment(0xee, adobe);
    jpeg += jpeg_segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));

    QByteArray frame;
    frame.append('\x08');
    append_be16(&frame, 8);
    append_be16(&frame, quint16(8 * inverted.size()));
    frame.append('\x04');
    for (char id = 1; id <= 4; ++id)
        frame.append(id).append('\x11').append('\0');
    jpeg += jpeg_segment(0xc0, frame);

    // DC: the twelve difference categories, all 4-bit codes; AC: only the
    // end-of-block symbol, the 1-bit code 0.
    QByteArray dcTable(1, '\x00');
    QByteArray counts(16, '\0');
    counts[3] = 12;
    dcTable += counts;
    for (char category = 0; category < 12; ++category)
        dcTable.append(category);
    jpeg += jpeg_segment(0xc4, dcTable);
    QByteArray acTable(1, '\x10');
    QByteArray acCounts(16, '\0');
    acCounts[0] = 1;
    acTable += acCounts;
    acTable.append('\0');
    jpeg += jpeg_segment(0xc4, acTable);

    QByteArray scan;
    scan.append('\x04');
    for (char id = 1; id <= 4; ++id)
        scan.append(id).append('\0');
    scan.append('\0').append('\x3f').append('\0');
    jpeg += jpeg_segment(0xda, scan);

    JpegBitWriter bits;
    int previous[4] = {0, 0, 0, 0};
    for (const auto& block : inverted) {
        for (int c = 0; c < 4; ++c) {
            const int dc = 8 * (int(block[c]) - 128); // the DCT of a flat block
            const int difference = dc - previous[c];
            previous[c] = dc;
            int category = 0;
            while ((qAbs(difference) >> category) != 0)
                ++category;
            bits.put(quint32(category), 4);
            if (category)
                bits.put(quint32(difference >= 0 ? difference : difference + (1 << category) - 1),
                         category);
            bits.put(0, 1); // end of block
        }
    }
    jpeg += bits.finish();
    jpeg.append("\xff\xd9", 2);
    return jpeg;
}

// --- GIF -------------------------------------------------------------------

// The image data of a GIF frame: `indices` (palette indices below 4)
// LZW-compressed at the smallest code size 2, in sub-blocks. The dictionary
// fills up and starts over on larger frames.
inline QByteArray gif_image_data(const QByteArray& indices)
{
    const int minimumBits = 2;
    const int clear = 1 << minimumBits;
    QByteArray packed;
    quint32 buffer = 0;
    int held = 0;
    int bits = minimumBits + 1;
    const auto put = [&](int code) {
        buffer |= quint32(code) << held;
        for (held += bits; held >= 8; held -= 8) {
            packed.append(char(buffer & 0xff));
            buffer >>= 8;
        }
    };
    QHash<quint32, int> dictionary;
    int nextCode = clear + 2;
    // The reader adds its entry one code later than the writer and widens
    // its codes when that entry fills the current width.
    const auto added = [&]() {
        if (nextCode < 4096 && ++nextCode - 1 == (1 << bits) && bits < 12)
            ++bits;
    };
    put(clear);
    int prefix = quint8(indices[0]);
    for (int i = 1; i < indices.size(); ++i) {
        const quint32 key = (quint32(prefix) << 8) | quint8(indices[i]);
        const auto known = dictionary.constFind(key);
        if (known != dictionary.constEnd()) {
            prefix = *known;
            continue;
        }
        put(prefix);
        if (nextCode < 4096)
            dictionary.insert(key, nextCode);
        added();
        if (nextCode == 4096) {
            put(clear);
            dictionary.clear();
            nextCode = clear + 2;
            bits = minimumBits + 1;
        }
        prefix = quint8(indices[i]);
    }
    put(prefix);
    added();
    put(clear + 1); // end of information
    if (held)
        packed.append(char(buffer & 0xff));

    QByteArray blocks(1, char(minimumBits));
    for (int i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        blocks.append(char(block.size())).append(block);
    }
    return blocks.append('\0');
}

// A GIF89a with a four-colour palette (black, red, green, blue) and a
// width x height logical screen, looping, a tenth of a second per frame;
// each frame covers the screen and holds `frames[i]` as its LZW data.
inline QByteArray gif_file(quint16 width, quint16 height, const QList<QByteArray>& frames)
{
    QByteArray gif("GIF89a");
    append_le16(&gif, width);
    append_le16(&gif, height);
    gif.append('\x91').append('\0').append('\0');
    gif.append(QByteArray("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12));
    gif.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (const QByteArray& data : frames) {
        gif.append(QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8));
        gif.append('\x2c');
        append_le16(&gif, 0);
        append_le16(&gif, 0);
        append_le16(&gif, width);
        append_le16(&gif, height);
        gif.append('\0');
        gif.append(data);
    }
    return gif.append('\x3b');
}

// An animated GIF of width x height whose frames are filled with the
// palette indices in `fills`, one frame per index.
inline QByteArray gif_animated(quint16 width, quint16 height, const QByteArray& fills)
{
    QList<QByteArray> frames;
    for (const char index : fills)
        frames.append(gif_image_data(QByteArray(width * height, index)));
    return gif_file(width, height, frames);
}

// Palette indices of a width x height picture of seeded random colours: a
// frame that fills the LZW dictionary many times.
inline QByteArray gif_noise_indices(int width, int height, quint32 seed)
{
    QByteArray indices = random_bytes(width * height, seed);
    for (char& index : indices)
        index = char(quint8(index) & 3);
    return indices;
}

// A GIF whose screen and single frame claim width x height, with the data of
// one pixel.
inline QByteArray gif_claiming(quint16 width, quint16 height)
{
    return gif_file(width, height, {gif_image_data(QByteArray(1, '\1'))});
}

// --- BMP and TIFF ----------------------------------------------------------

// A 24-bit BMP header claiming width x height, followed by a few bytes.
inline QByteArray bmp_claiming(qint32 width, qint32 height)
{
    QByteArray bmp("BM");
    append_le32(&bmp, 54 + 16);
    append_le32(&bmp, 0);
    append_le32(&bmp, 54);
    append_le32(&bmp, 40);
    append_le32(&bmp, quint32(width));
    append_le32(&bmp, quint32(height));
    append_le16(&bmp, 1);
    append_le16(&bmp, 24);
    for (int i = 0; i < 6; ++i)
        append_le32(&bmp, 0);
    return bmp + QByteArray(16, '\x40');
}

// A run-length coded BMP (RLE8 for 8 bits, RLE4 for 4) of width x height
// with a grey ramp palette; `indices` row by row from the top, stored
// bottom up in runs of one index, each row ended, then the end of bitmap.
inline QByteArray bmp_runs(int width, int height, int bits, const QByteArray& indices)
{
    const int colours = 1 << bits;
    QByteArray runs;
    for (int y = height - 1; y >= 0; --y) {
        const QByteArray row = indices.mid(y * width, width);
        for (int x = 0; x < width;) {
            int length = 1;
            while (x + length < width && length < 255 && row[x + length] == row[x])
                ++length;
            const quint8 index = quint8(row[x]);
            runs.append(char(length)).append(char(bits == 8 ? index : (index << 4) | index));
            x += length;
        }
        runs.append('\0').append('\0');
    }
    runs.append('\0').append('\1');

    const quint32 offset = 54 + 4 * colours;
    QByteArray bmp("BM");
    append_le32(&bmp, offset + quint32(runs.size()));
    append_le32(&bmp, 0);
    append_le32(&bmp, offset);
    append_le32(&bmp, 40);
    append_le32(&bmp, quint32(width));
    append_le32(&bmp, quint32(height));
    append_le16(&bmp, 1);
    append_le16(&bmp, quint16(bits));
    append_le32(&bmp, bits == 8 ? 1 : 2);
    append_le32(&bmp, quint32(runs.size()));
    append_le32(&bmp, 0);
    append_le32(&bmp, 0);
    append_le32(&bmp, quint32(colours));
    append_le32(&bmp, 0);
    for (int i = 0; i < colours; ++i)
        append_le32(&bmp, quint32(i * 255 / (colours - 1)) * 0x010101u);
    return bmp + runs;
}

// An uncompressed 8-bit grey little-endian TIFF claiming width x height in
// one strip of 16 bytes.
inline QByteArray tiff_claiming(quint32 width, quint32 height)
{
    struct Entry {
        quint16 tag, type;
        quint32 value;
    };
    const quint16 shortType = 3, longType = 4;
    const QList<Entry> entries = {
        {256, longType, width},  {257, longType, height}, {258, shortType, 8},
        {259, shortType, 1},     {262, shortType, 1},     {273, longType, 0},
        {277, shortType, 1},     {278, longType, height}, {279, longType, 16},
    };
    const quint32 dataOffset = 8 + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray tiff("II\x2a\x00", 4);
    append_le32(&tiff, 8);
    append_le16(&tiff, quint16(entries.size()));
    for (const Entry& entry : entries) {
        append_le16(&tiff, entry.tag);
        append_le16(&tiff, entry.type);
        append_le32(&tiff, 1);
        append_le32(&tiff, entry.tag == 273 ? dataOffset : entry.value);
    }
    append_le32(&tiff, 0);
    return tiff + QByteArray(16, '\x80');
}

// --- SVG -------------------------------------------------------------------

// A width x height drawing: left half red, right half blue.
inline QByteArray svg_file(int width, int height)
{
    return QString("<?xml version=\"1.0\"?>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">\n"
                   "  <rect x=\"0\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"#ff0000\"/>\n"
                   "  <rect x=\"%3\" y=\"0\" width=\"%3\" height=\"%2\" fill=\"#0000ff\"/>\n"
                   "</svg>\n")
        .arg(width).arg(height).arg(width / 2)
        .toUtf8();
}

} // namespace corpus
