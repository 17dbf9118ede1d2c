#pragma once

// OpenRaster files put together entry by entry as the format's text lays
// them out, with libzip: files of other writers' kinds (offsets, nested
// stacks, odd sizes) and broken or hostile ones that no writer of the
// program makes.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>

#include <zip.h>

namespace handmadeora {

struct Entry
{
    QString name;
    QByteArray bytes;
    bool deflate = true;
};

// The PNG file of `image` as a writer keeps it: straight (not premultiplied)
// RGBA, at 16 bits for an image of more than 8 bits a channel.
inline QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool wide = image.depth() == 64;
    QImageWriter(&buffer, "png").write(image.convertToFormat(wide ? QImage::Format_RGBA64 : QImage::Format_ARGB32));
    return bytes;
}

// stack.xml of a picture of `width` x `height` whose root stack holds `body`.
inline QByteArray stack_xml(int width, int height, const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<image version=\"0.0.5\" w=\"%1\" h=\"%2\">\n<stack>\n%3</stack>\n</image>\n")
        .arg(width)
        .arg(height)
        .arg(body)
        .toUtf8();
}

// A layer element with the attributes given as written (`attributes` such as
// `x="3" composite-op="svg:multiply"`).
inline QString layer_element(const QString& source, const QString& attributes = QString())
{
    return QStringLiteral("<layer src=\"%1\" %2/>\n").arg(source, attributes);
}

// The mimetype entry, first and stored, as the format asks.
inline Entry mimetype_entry(const QByteArray& type = "image/openraster")
{
    return {QStringLiteral("mimetype"), type, false};
}

// Writes `entries` in their order as the zip archive `path`.
inline bool write_zip(const QString& path, const QList<Entry>& entries)
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    for (const Entry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    return zip_close(archive) == 0;
}

// A whole file: the mimetype, stack.xml of `body` and `images`.
inline bool write_ora(const QString& path, int width, int height, const QString& body,
                      const QList<Entry>& images)
{
    QList<Entry> entries {mimetype_entry(), {QStringLiteral("stack.xml"), stack_xml(width, height, body)}};
    entries += images;
    return write_zip(path, entries);
}

// The entries of the zip archive `path`, in the order of its directory, with
// whether each is stored uncompressed.
inline QList<Entry> read_zip(const QString& path)
{
    QList<Entry> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        Entry entry {QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), 0), stat.comp_method != ZIP_CM_STORE};
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, entry.bytes.data(), stat.size);
            zip_fclose(file);
        }
        entries << entry;
    }
    zip_discard(archive);
    return entries;
}

} // namespace handmadeora
