/*
 * Turns a list of layers into an OpenRaster zip archive. save_open_raster() checks the layers,
 * composites them, encodes the PNGs in parallel into memory and lists the entries that
 * write_archive() packs. libzip builds the archive in memory too, and it is copied to the file
 * from write_whole_file() only once it is complete. A layer's index in the list ties the parts
 * together: it gives the PNG's name in both stack.xml and the archive, and its place among the
 * encoded results.
 */
#include "saveopenraster.h"

#include "compositeinbands.h"
#include "openrasterlayout.h"
#include "runinbands.h"
#include "writepng.h"
#include "writewholefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace {

using openraster::mimeType;
using openraster::stackName;

// The thumbnail fits this square.
constexpr int thumbnailSize = 256;

QString tr_save(const char* text)
{
    return QCoreApplication::translate("save_image", text);
}

// One entry of the archive being written.
struct ArchiveEntry
{
    QString name;
    QByteArray bytes;
    // PNGs are compressed already: they are stored, as the mimetype must be.
    bool deflate = false;
};

QString layer_source(qsizetype index)
{
    return QStringLiteral("data/layer%1.png").arg(index);
}

// Needs at least one layer, as the picture's size is taken from the first.
QByteArray stack_xml(const QList<Layer>& layers)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("image"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
    writer.writeAttribute(QStringLiteral("w"), QString::number(layers.first().image.width()));
    writer.writeAttribute(QStringLiteral("h"), QString::number(layers.first().image.height()));
    writer.writeAttribute(QStringLiteral("xres"), QStringLiteral("72"));
    writer.writeAttribute(QStringLiteral("yres"), QStringLiteral("72"));
    writer.writeStartElement(QStringLiteral("stack"));
    // Runs backwards because the list is bottom first and stack.xml top first. The names keep the
    // list's index, so three layers are listed as layer2, layer1, layer0.
    for (qsizetype i = layers.size() - 1; i >= 0; --i) {
        const Layer& layer = layers.at(i);
        writer.writeEmptyElement(QStringLiteral("layer"));
        writer.writeAttribute(QStringLiteral("name"), layer.name);
        writer.writeAttribute(QStringLiteral("src"), layer_source(i));
        writer.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        // The shortest text that reads back as the same number.
        writer.writeAttribute(QStringLiteral("opacity"),
                              QString::number(layer.opacity, 'g', QLocale::FloatingPointShortest));
        writer.writeAttribute(QStringLiteral("visibility"),
                              layer.visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
        writer.writeAttribute(QStringLiteral("composite-op"), blend_mode_composite_op(layer.blendMode));
    }
    writer.writeEndDocument();
    return xml;
}

// The PNG file of `image`; empty when it cannot be encoded.
QByteArray encode_png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Whatever was written before a failure is dropped, so that an empty array is the one sign of
    // failure the caller has to check.
    if (write_png(image, &buffer, png_compression_level(-1), ProgressCallback()) != PngWrite::Written)
        return QByteArray();
    return bytes;
}

// The zip archive of `entries`, in their order, written to `file`.
bool write_archive(const QList<ArchiveEntry>& entries, QIODevice* file, QString* reason)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archiveSource = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = archiveSource ? zip_open_from_source(archiveSource, ZIP_TRUNCATE, &error) : nullptr;
    const auto failed = [&](const QString& why) {
        *reason = tr_save("the file cannot be written (%1)").arg(why);
        return false;
    };
    // Without an archive nothing has taken over the source, so it is freed here if it was created
    // at all. The message is copied first, since the error owns its text.
    if (!archive) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (archiveSource)
            zip_source_free(archiveSource);
        return failed(why);
    }
    zip_error_fini(&error);
    // Kept past zip_close(), which writes the archive into it.
    zip_source_keep(archiveSource);
    for (const ArchiveEntry& entry : entries) {
        // The last argument, 0, leaves the bytes with the caller. libzip does not copy them and
        // reads them in zip_close(), so `entries` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index),
                                                  entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0) {
            // Once zip_file_add() succeeds the archive owns the entry's source, so it is freed by
            // hand only when adding failed. zip_discard() drops the archive's hold on
            // archiveSource, zip_source_free() the one kept above.
            const QString why = QString::fromLocal8Bit(zip_strerror(archive));
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(archive);
            zip_source_free(archiveSource);
            return failed(why);
        }
    }
    // The entries are compressed and written into archiveSource here. A failed close leaves the
    // archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(archiveSource);
        return failed(why);
    }
    bool ok = zip_source_open(archiveSource) == 0;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (ok) {
        // Zero means the end and a negative count an error; a short write to the file also ends
        // the loop as a failure.
        const zip_int64_t got = zip_source_read(archiveSource, chunk.data(), zip_uint64_t(chunk.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = file->write(chunk.constData(), got) == got;
    }
    zip_source_close(archiveSource);
    zip_source_free(archiveSource);
    if (!ok)
        return failed(file->errorString());
    return true;
}

} // namespace

bool save_open_raster(const QList<Layer>& layers, const QString& path, QString* reason,
                      QFileDevice::Permissions permissions)
{
    if (layers.isEmpty()) {
        *reason = tr_save("the picture has no layer to write");
        return false;
    }
    const QSize size = layers.first().image.size();
    // stack.xml gives one size for the whole picture and places each layer at 0, 0, so it could
    // not describe layers of different sizes.
    if (std::any_of(layers.cbegin(), layers.cend(), [&](const Layer& layer) { return layer.image.size() != size; })) {
        *reason = tr_save("the layers are not all of the picture's size");
        return false;
    }
    // QImage gives a null image when the allocation fails and uninitialised pixels otherwise, so
    // the composite has to be cleared to transparent first.
    QImage merged(size, QImage::Format_ARGB32_Premultiplied);
    if (!merged.isNull())
        merged.fill(0);
    if (merged.isNull()) {
        *reason = tr_save("there is not enough memory to write it");
        return false;
    }
    composite_in_bands(layers, merged.rect(), &merged);

    // Each PNG is encoded on a thread of its own, the composite's first (it
    // is the largest); the thumbnail is scaled on its thread. write_png()
    // bands each one in turn onto the threads that the others leave free.
    QList<std::function<QByteArray()>> jobs;
    // Result 0 is the composite, 1 the thumbnail, and layer i follows at 2 + i. A 1024 x 512
    // picture gets a 256 x 128 thumbnail; one that fits the square is not enlarged.
    jobs << [&merged] { return encode_png(merged); } << [&merged] {
        return encode_png(merged.width() > thumbnailSize || merged.height() > thumbnailSize
                              ? merged.scaled(thumbnailSize, thumbnailSize, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation)
                              : merged);
    };
    for (const Layer& layer : layers)
        jobs << [&layer] { return encode_png(layer.image); };
    // Given its full length first, so that each job fills its own element and the list does not
    // grow while threads write to it.
    QList<QByteArray> encoded(jobs.size());
    run_in_bands(int(jobs.size()), 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            // A failed allocation becomes an empty result, which the check below catches like a
            // failed encoding.
            try {
                encoded[i] = jobs.at(i)();
            } catch (const std::bad_alloc&) {
                encoded[i] = QByteArray();
            }
        }
    }, ProgressCallback());
    if (std::any_of(encoded.cbegin(), encoded.cend(), [](const QByteArray& png) { return png.isEmpty(); })) {
        *reason = tr_save("there is not enough memory to write it");
        return false;
    }

    QList<ArchiveEntry> entries;
    entries.append({QString::fromLatin1(openraster::mimetypeEntry), QByteArray(mimeType), false});
    entries.append({QString::fromLatin1(stackName), stack_xml(layers), true});
    for (qsizetype i = 0; i < layers.size(); ++i)
        entries.append({layer_source(i), encoded.at(2 + i), false});
    entries.append({QStringLiteral("mergedimage.png"), encoded.at(0), false});
    entries.append({QStringLiteral("Thumbnails/thumbnail.png"), encoded.at(1), false});

    return write_whole_file(
        path, [&](QIODevice* file, QString* why) { return write_archive(entries, file, why); }, reason, permissions);
}
