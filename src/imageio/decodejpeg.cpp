/*
 * Decodes a JPEG from a QIODevice by calling libjpeg directly. decode_jpeg sets up the error
 * manager and the data source, then read_jpeg accepts or declines the header and writes the rows
 * into a BandedPicture. libjpeg pulls its bytes through the source callbacks and reports fatal
 * errors to jpeg_fail, which jumps back into read_jpeg. Only a complete read gets its metadata and
 * is returned.
 */
#include "decodejpeg.h"

#include "bandedpicture.h"

#include <QColorSpace>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace {

constexpr size_t sourceBytes = 64 * 1024;

// libjpeg's source reading `device` in blocks; its end reads as an end of
// image marker, as libjpeg's own file source does.
struct DeviceSource
{
    // First member, so that libjpeg's pointer to the manager can be cast back to the whole
    // DeviceSource in fill_input_buffer.
    jpeg_source_mgr manager;
    QIODevice* device;
    JOCTET buffer[sourceBytes];
};

void init_source(j_decompress_ptr) {}

// Replaces the used-up buffer with the next block. It returns TRUE even at the end of the data,
// where it supplies the two marker bytes, so libjpeg never suspends.
boolean fill_input_buffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    qint64 read = source->device->read(reinterpret_cast<char*>(source->buffer), qint64(sourceBytes));
    if (read <= 0) {
        source->buffer[0] = JOCTET(0xff);
        source->buffer[1] = JOCTET(JPEG_EOI);
        read = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = size_t(read);
    return TRUE;
}

// Uses up whole buffers, then part of one: with 1000 bytes left and 70000 to skip, 69000 remain
// after the first refill and 3464 after the second, and the pointer moves on by those. A count of
// zero or less does nothing, as libjpeg asks.
void skip_input_data(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* manager = info->src;
    while (count > long(manager->bytes_in_buffer)) {
        count -= long(manager->bytes_in_buffer);
        fill_input_buffer(info);
    }
    if (count > 0) {
        manager->next_input_byte += count;
        manager->bytes_in_buffer -= size_t(count);
    }
}

void term_source(j_decompress_ptr) {}

struct JumpingErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void jpeg_quiet(j_common_ptr) {}

bool is_exif(const jpeg_saved_marker_ptr marker)
{
    return marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6
        && std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

// The comments, resolution and colour space of the header, as Qt's reader
// sets them.
void copy_metadata(const jpeg_decompress_struct& info, QImage& image)
{
    QByteArray profile;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_COM) {
            const QString comment = QString::fromUtf8(reinterpret_cast<const char*>(marker->data),
                                                      qsizetype(marker->data_length));
            const qsizetype colon = comment.indexOf(QLatin1String(": "));
            // A key may hold no space: "Author: Ann" gives the key Author and the text Ann, while
            // "My note: x" is kept whole as the Description.
            if (colon == -1 || comment.indexOf(QLatin1Char(' ')) < colon)
                image.setText(QStringLiteral("Description"), comment);
            else
                image.setText(comment.left(colon), comment.mid(colon + 2));
        } else if (marker->marker == JPEG_APP0 + 2 && marker->data_length > 128 + 4 + 14
                   && std::strcmp(reinterpret_cast<const char*>(marker->data), "ICC_PROFILE") == 0) {
            // The 14 bytes dropped are the signature with its null, the piece's number and the
            // number of pieces.
            profile.append(reinterpret_cast<const char*>(marker->data) + 14, qsizetype(marker->data_length - 14));
        }
    }
    // Unit 1 is dots per inch, so 72 becomes 2834 dots per metre; unit 2 is dots per centimetre.
    // Unit 0 gives only an aspect ratio and sets nothing.
    if (info.density_unit == 1) {
        image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        image.setDotsPerMeterX(int(100. * info.X_density));
        image.setDotsPerMeterY(int(100. * info.Y_density));
    }
    if (profile.isEmpty())
        return;
    const QColorSpace space = QColorSpace::fromIccProfile(profile);
    if (space.isValid())
        image.setColorSpace(space);
}

// The reading between setjmp and the error handler's jump: nothing here
// owns anything that needs destroying. `picture` is made once the header
// is accepted; `declined` is set when it is not.
bool read_jpeg(jpeg_decompress_struct& info, JumpingErrors& errors, std::unique_ptr<BandedPicture>& picture,
               bool* declined)
{
    // Returns a second time, with a non-zero value, when jpeg_fail jumps: a libjpeg error below
    // ends as false with `declined` clear.
    if (setjmp(errors.jump))
        return false;
    // Asked for before jpeg_read_header, since libjpeg otherwise drops these markers while
    // parsing.
    jpeg_save_markers(&info, JPEG_COM, 0xffff);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    bool exif = false;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        exif = exif || is_exif(marker);
    const J_COLOR_SPACE space = info.jpeg_color_space;
    if (exif || info.data_precision != 8 || (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB)) {
        *declined = true;
        return false;
    }
    // libjpeg-turbo's own conversion to blue, green, red and opaque alpha
    // writes the picture's format as the rows come: faster than handing
    // its grey, YCbCr or RGB rows over to be converted on other threads.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    picture = std::make_unique<BandedPicture>(QSize(int(info.output_width), int(info.output_height)),
                                              BandedPicture::Layout::Picture);
    if (picture->isNull())
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[4];
        const int first = int(info.output_scanline);
        // Ten rows are asked for as 4, 4 and 2 at most. libjpeg may deliver fewer, so progress is
        // taken from output_scanline and not from `count`.
        const int count = int(std::min<JDIMENSION>(4, info.output_height - info.output_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = picture->decoderRow(first + i);
        jpeg_read_scanlines(&info, rows, JDIMENSION(count));
        picture->rowsDecoded(int(info.output_scanline));
    }
    // Left without jpeg_finish_decompress, which would release the saved markers copy_metadata
    // reads next.
    return true;
}

} // namespace

QImage decode_jpeg(QIODevice* device, bool* declined)
{
    *declined = false;
    jpeg_decompress_struct info;
    JumpingErrors errors;
    // The error manager goes in before jpeg_create_decompress, which keeps `err` while clearing
    // the structure.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_fail;
    errors.manager.output_message = jpeg_quiet;
    jpeg_create_decompress(&info);
    auto source = std::make_unique<DeviceSource>();
    source->device = device;
    source->manager.init_source = init_source;
    source->manager.fill_input_buffer = fill_input_buffer;
    source->manager.skip_input_data = skip_input_data;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = term_source;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    info.src = &source->manager;

    // Owned here, outside the function setjmp returns into, so that its value stays defined after
    // a jump and finish() can be called.
    std::unique_ptr<BandedPicture> picture;
    const bool read = read_jpeg(info, errors, picture, declined);
    // The bands under way are waited for also when the reading failed.
    QImage image = picture ? picture->finish() : QImage();
    if (read)
        copy_metadata(info, image);
    else
        image = QImage();
    jpeg_destroy_decompress(&info);
    return image;
}
