/*
 * Decodes plain 8-bit PNGs by calling libpng directly. decode_png owns the libpng structures, the
 * picture and the colour space, and read_png fills them between setjmp and a possible jump by
 * png_fail. The header check either declines the file or leads to a BandedPicture, which takes the
 * rows one by one. Resolution, offset, texts and colour space are set only after the whole file
 * was read.
 */
#include "decodepng.h"

#include "bandedpicture.h"

#include <QColorSpace>
#include <QIODevice>
#include <QPoint>

#include <png.h>

#include <csetjmp>
#include <memory>

namespace {

// png_error does not return: a short read goes through png_fail back to the setjmp in read_png.
void png_read_device(png_structp png, png_bytep data, png_size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the data ends early");
}

[[noreturn]] void png_fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

// The text chunks of `info` as Qt's reader sets them.
void copy_texts(png_structp png, png_infop info, QImage& image)
{
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& text = texts[i];
        // itxt_length is non-zero only for iTXt chunks, whose text is UTF-8; tEXt and zTXt are
        // Latin-1 and have their length in text_length.
        const QString value = text.itxt_length != 0 ? QString::fromUtf8(text.text, qsizetype(text.itxt_length))
                                                    : QString::fromLatin1(text.text, qsizetype(text.text_length));
        image.setText(QString::fromLatin1(text.key), value);
    }
}

// The colour space of the chunks before the picture data, as Qt's reader
// takes it: a valid ICC profile over an sRGB chunk. False when a gamma chunk
// would decide it, which is left to Qt's reader.
bool colour_space(png_structp png, png_infop info, QColorSpace* space)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0)
        *space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
    int intent = -1;
    if (!space->isValid() && png_get_sRGB(png, info, &intent) != 0 && intent >= 0 && intent <= 3)
        *space = QColorSpace::SRgb;
    // A gamma chunk beside a valid profile or an sRGB chunk is accepted, one on its own is
    // declined. With none of the three, `space` stays invalid and is not set on the picture.
    return space->isValid() || png_get_valid(png, info, PNG_INFO_gAMA) == 0;
}

// The reading between setjmp and the error handler's jump: nothing here
// owns anything that needs destroying. `picture` is made once the header
// is accepted; `declined` is set when it is not.
bool read_png(png_structp png, png_infop info, png_infop endInfo, std::unique_ptr<BandedPicture>& picture,
              QColorSpace* space, bool* declined)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    // An interlaced file comes in several passes, so a row would not be final after one read, as
    // the loop below needs. The size limit keeps the casts to int in range.
    if (depth != 8
        || (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB
            && colourType != PNG_COLOR_TYPE_RGB_ALPHA)
        || interlace != PNG_INTERLACE_NONE || png_get_valid(png, info, PNG_INFO_tRNS) != 0
        || width > 0x7fffffffu || height > 0x7fffffffu || !colour_space(png, info, space)) {
        *declined = true;
        return false;
    }
    const BandedPicture::Layout layout = colourType == PNG_COLOR_TYPE_GRAY ? BandedPicture::Layout::Grey
        : colourType == PNG_COLOR_TYPE_RGB                                 ? BandedPicture::Layout::Rgb
                                                                           : BandedPicture::Layout::Rgba;
    picture = std::make_unique<BandedPicture>(QSize(int(width), int(height)), layout);
    if (picture->isNull())
        return false;
    for (int y = 0; y < int(height); ++y) {
        png_read_row(png, picture->decoderRow(y), nullptr);
        // The number of finished rows, not the index: 1 after row 0.
        picture->rowsDecoded(y + 1);
    }
    // Collects the text chunks behind the picture into `endInfo`. Data that ends here still jumps,
    // so a file cut off after its last row fails as a whole.
    png_read_end(png, endInfo);
    return true;
}

} // namespace

QImage decode_png(QIODevice* device, bool* declined)
{
    *declined = false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_ignore_warning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    QImage image;
    if (info && endInfo) {
        png_set_read_fn(png, device, png_read_device);
        std::unique_ptr<BandedPicture> picture;
        QColorSpace space;
        const bool read = read_png(png, info, endInfo, picture, &space, declined);
        // The bands under way are waited for also when the reading failed.
        if (picture)
            image = picture->finish();
        if (read) {
            // libpng returns 0 without a pHYs chunk or when its unit is not the metre; QImage then
            // keeps its default.
            const png_uint_32 xDensity = png_get_x_pixels_per_meter(png, info);
            const png_uint_32 yDensity = png_get_y_pixels_per_meter(png, info);
            if (xDensity != 0)
                image.setDotsPerMeterX(int(xDensity));
            if (yDensity != 0)
                image.setDotsPerMeterY(int(yDensity));
            png_int_32 offsetX = 0;
            png_int_32 offsetY = 0;
            int unit = 0;
            if (png_get_oFFs(png, info, &offsetX, &offsetY, &unit) != 0 && unit == PNG_OFFSET_PIXEL)
                image.setOffset(QPoint(offsetX, offsetY));
            copy_texts(png, info, image);
            // Copied second, so a text behind the picture replaces an earlier one with the same
            // key.
            copy_texts(png, endInfo, image);
            if (space.isValid())
                image.setColorSpace(space);
        } else {
            image = QImage();
        }
    }
    // Comes after the copying, since it frees the chunk data the texts were taken from, and is
    // reached also when an info structure could not be created.
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    return image;
}
