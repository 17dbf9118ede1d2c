#include "decodeimage.h"

#include "copyimagemetadata.h"
#include "decodejpeg.h"
#include "decodepng.h"
#include "inspectfile.h"
#include "loadimage.h"
#include "memorypool.h"
#include "omittedrangedevice.h"
#include "raisedecodinglimit.h"
#include "runinbands.h"
#include "writablerows.h"

#include <QCoreApplication>
#include <QImageReader>

#include <utility>

namespace {

// Normal progressive JPEGs have about ten scans, and Qt decodes the whole
// picture once per scan: thousands of them (a known way to stall decoders)
// would take minutes on a large picture.
constexpr int maxJpegScans = 200;

QString tr_load(const char* text)
{
    return QCoreApplication::translate("load_image", text);
}

QString read_error_reason(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return tr_load("the file is not an image, or its format is not supported");
    case QImageReader::InvalidDataError:
        return tr_load("the file is damaged or incomplete");
    case QImageReader::DeviceError:
    case QImageReader::FileNotFoundError:
        return tr_load("the file cannot be read");
    default:
        return tr_load("the image cannot be decoded (%1)").arg(reader.errorString());
    }
}

// The PNG of `device` read without its colour-key chunk, at 16 bits, with
// the key's colour made transparent; null, and `reason` set, on failure.
QImage read_keyed_png(QIODevice* device, const FileLayout& layout, QString* reason)
{
    OmittedRangeDevice withoutKey(device, layout.keyStart, layout.keyEnd);
    if (!withoutKey.open(QIODevice::ReadOnly)) {
        *reason = tr_load("the file cannot be read");
        return QImage();
    }
    QImageReader reader(&withoutKey, "png");
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        *reason = read_error_reason(reader);
        return QImage();
    }
    image = std::move(image).convertToFormat(QImage::Format_RGBA64);
    if (image.isNull()) {
        *reason = tr_load("there is not enough memory to open it");
        return QImage();
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, ++pixel)
            if (pixel->red() == layout.colourKey[0] && pixel->green() == layout.colourKey[1]
                && pixel->blue() == layout.colourKey[2])
                pixel->setAlpha(0);
    }
    return image;
}

// Whether a failed decoding of a picture of `size` may have lacked memory:
// the address space for it at 8 bytes per pixel (the decoded picture and its
// conversion, or a 16-bit one) cannot be had now. Only reserved, never touched.
bool short_of_memory_for(const QSize& size)
{
    return size.isValid() && QImage(size, QImage::Format_RGBA64).isNull();
}

// An 8-bit RGB or RGBA picture of `size` read straight into a recycled
// picture buffer of the memory pool, which is already mapped: the reader
// fills a view of the buffer as Format_RGB32, whose pixels are premultiplied
// as they are (opaque), or as Format_ARGB32, premultiplied then in bands on
// all threads. Null, the reader untouched, for other formats and when the
// pool has no buffer; null with `failed` set when the reading fails. An
// image the reader made of its own (one it turned by the orientation tag)
// comes back as it is, for the caller to convert.
QImage read_into_pool(QImageReader& reader, const QSize& size, bool* failed)
{
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32))
        return QImage();
    QImage picture = MemoryPool::instance().takeImage(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return QImage();
    QImage view(picture.bits(), size.width(), size.height(), picture.bytesPerLine(), format);
    if (!reader.read(&view)) {
        *failed = true;
        return QImage();
    }
    if (view.constBits() != picture.constBits())
        return view;
    if (format == QImage::Format_ARGB32) {
        const WritableRows rows(picture);
        const int width = size.width();
        run_in_bands(size.height(), band_rows(size.height(), width), [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                for (quint32* pixel = rows[y]; pixel < rows[y] + width; ++pixel)
                    *pixel = qPremultiply(*pixel);
        }, ProgressCallback());
    }
    copy_image_metadata(view, picture);
    return picture;
}

// The picture of `device` decoded with its rows converted while it decodes,
// for the PNGs and JPEGs whose decoders take them; null, and `failed` clear,
// when they do not (the device then read from).
QImage decode_in_bands(const QByteArray& format, QIODevice* device, bool* failed)
{
    bool declined = true;
    QImage picture;
    if (format == "png")
        picture = decode_png(device, &declined);
    else if (format == "jpeg" || format == "jpg")
        picture = decode_jpeg(device, &declined);
    *failed = picture.isNull() && !declined;
    return picture;
}

// The layout of `device`'s data, read without moving the device, whose
// position the image reader relies on.
FileLayout layout_of(QIODevice* device, const QByteArray& format)
{
    const qint64 position = device->pos();
    const FileLayout layout = inspect_file(format, device);
    device->seek(position);
    return layout;
}

} // namespace

bool decode_image(QIODevice* device, QImage* image, QString* reason, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    raise_decoding_limit();
    const qint64 start = device->pos();
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        *reason = read_error_reason(reader);
        return false;
    }
    // Qt's readers fill a cut-off JPEG, BMP or GIF with grey or black and
    // report success: opening it would pass damage off as the picture. Walked
    // before Qt reads the header, whose JPEG reader searches a file of zeros
    // for the next marker to its end, however far that is. Only that refusal
    // comes first: the others wait for the size check, whose reason is clearer.
    const FileLayout layout = layout_of(device, reader.format());
    if (layout.oversized) {
        *reason = tr_load("the file is damaged: it is far larger than its picture can be");
        return false;
    }
    // Asking for the size reads only the header, so a huge image is refused at once.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxImagePixels) {
        *reason = tr_load("the image is too large: %1 x %2 pixels").arg(size.width()).arg(size.height());
        return false;
    }
    if (!layout.complete) {
        *reason = tr_load("the file is damaged or incomplete");
        return false;
    }
    if (layout.scans > maxJpegScans) {
        *reason = tr_load("the JPEG picture is stored in %1 passes, too many to decode in "
                          "reasonable time (at most %2)")
                      .arg(layout.scans)
                      .arg(maxJpegScans);
        return false;
    }

    QImage decoded;
    if (layout.hasColourKey) {
        decoded = read_keyed_png(device, layout, reason);
    } else {
        bool failed = false;
        device->seek(start);
        decoded = decode_in_bands(reader.format(), device, &failed);
        if (failed) {
            *reason = tr_load("the file is damaged or incomplete");
        } else if (decoded.isNull()) {
            // Read again from the start by a reader of its own: the first
            // one has read the header where the device was.
            device->seek(start);
            QImageReader again(device, reader.format());
            again.setAutoTransform(true);
            decoded = read_into_pool(again, size, &failed);
            if (decoded.isNull() && !failed)
                decoded = again.read();
            if (decoded.isNull())
                *reason = read_error_reason(again);
        }
    }
    // Qt's readers say "invalid data" when the picture's memory cannot be had.
    if (decoded.isNull() && short_of_memory_for(size)) {
        *reason = tr_load("there is not enough memory to open it");
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    }
    if (decoded.isNull())
        return false;
    // Converted in place where Qt can (same or smaller depth): a picture
    // near the limit then needs no second gigabyte.
    QImage converted = std::move(decoded).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        *reason = tr_load("there is not enough memory to open it");
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    }
    *image = converted;
    return true;
}
