#include "loadopenraster.h"

#include "openrasterlayout.h"

#include "checkreadablefile.h"
#include "compositeinbands.h"
#include "decodeimage.h"
#include "loadimage.h"
#include "runinbands.h"
#include "writepng.h"
#include "writewholefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace {

using openraster::mimeType;
using openraster::stackName;

// stack.xml of a thousand layers takes a few hundred kilobytes.
constexpr qint64 maxStackBytes = qint64(8) << 20;
// Stacks inside stacks, each composited on its own before the one above.
constexpr int maxStackDepth = 64;
// Every layer and stack of a file may need an image of the picture's size
// at once: together they may hold four of the largest pictures.
constexpr qint64 maxTotalPixels = 4 * maxImagePixels;
QString tr_ora(const char* text)
{
    return QCoreApplication::translate("open_raster", text);
}

QString no_memory()
{
    return tr_ora("there is not enough memory to open it");
}

// --- Reading -------------------------------------------------------------------

// What stack.xml says of one layer or stack. Offsets are in the picture's
// pixels, relative to the stack that holds the item.
struct StackItem
{
    bool isStack = false;
    QString name;
    QString source;
    int x = 0;
    int y = 0;
    qreal opacity = 1.0;
    bool visible = true;
    BlendMode blendMode = BlendMode::Normal;
    // Top first, as in the file.
    QList<StackItem> children;
};

struct StackDocument
{
    int width = 0;
    int height = 0;
    QList<StackItem> items;
    int itemCount = 0;
    QStringList warnings;
};

// An offset attribute: whole pixels (some writers add a fraction), 0 when
// absent or unreadable, clamped so that sums of offsets cannot overflow.
int offset_attribute(const QXmlStreamAttributes& attributes, const char* name)
{
    bool ok = false;
    const double value = attributes.value(QLatin1String(name)).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return int(std::clamp(std::round(value), -1e8, 1e8));
}

// A source names an entry inside the archive: nothing absolute and no way up.
bool is_inside_archive(const QString& source)
{
    if (source.isEmpty() || source.startsWith(QLatin1Char('/')) || source.startsWith(QLatin1Char('\\'))
        || (source.size() > 1 && source.at(1) == QLatin1Char(':')))
        return false;
    const QStringList parts = source.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}

// Reads stack.xml into a tree of items, refusing what no picture needs.
class StackParser
{
public:
    explicit StackParser(const QByteArray& xml) : reader(xml) {}

    bool parse(StackDocument* document, QString* reason)
    {
        this->document = document;
        this->reason = reason;
        if (!reader.readNextStartElement() || reader.name() != QLatin1String("image"))
            return damaged();
        const QXmlStreamAttributes attributes = reader.attributes();
        bool widthOk = false;
        bool heightOk = false;
        const qint64 width = attributes.value(QLatin1String("w")).toLongLong(&widthOk);
        const qint64 height = attributes.value(QLatin1String("h")).toLongLong(&heightOk);
        if (!widthOk || !heightOk || width <= 0 || height <= 0) {
            *reason = tr_ora("the picture's size in the file is missing or not valid");
            return false;
        }
        if (width > maxImagePixels || height > maxImagePixels || width * height > maxImagePixels) {
            *reason = tr_ora("the image is too large: %1 x %2 pixels").arg(width).arg(height);
            return false;
        }
        document->width = int(width);
        document->height = int(height);
        bool haveStack = false;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("stack") && !haveStack) {
                haveStack = true;
                if (!readStack(&document->items, 1))
                    return false;
            } else {
                reader.skipCurrentElement();
            }
        }
        if (reader.hasError())
            return damaged();
        if (!haveStack) {
            *reason = tr_ora("the file's list of layers is empty");
            return false;
        }
        const qint64 pixels = qint64(document->itemCount) * width * height;
        if (pixels > maxTotalPixels) {
            *reason = tr_ora("the picture's %1 layers of %2 x %3 pixels need more memory than can be given to them")
                          .arg(document->itemCount)
                          .arg(width)
                          .arg(height);
            return false;
        }
        return true;
    }

private:
    bool damaged()
    {
        *reason = tr_ora("the file's list of layers is damaged (%1)")
                      .arg(reader.hasError() ? reader.errorString() : tr_ora("no image element"));
        return false;
    }

    // The children of the stack element being read, up to its end.
    bool readStack(QList<StackItem>* items, int depth)
    {
        if (depth > maxStackDepth) {
            *reason = tr_ora("the layers are nested more than %1 deep").arg(maxStackDepth);
            return false;
        }
        while (reader.readNextStartElement()) {
            const bool isStack = reader.name() == QLatin1String("stack");
            if (!isStack && reader.name() != QLatin1String("layer")) {
                addWarning(tr_ora("Parts other than layers and stacks were left out"));
                reader.skipCurrentElement();
                continue;
            }
            if (++document->itemCount > maxOpenRasterLayers) {
                *reason = tr_ora("the picture has more than %1 layers").arg(maxOpenRasterLayers);
                return false;
            }
            StackItem item = readItem(isStack);
            if (isStack) {
                if (!readStack(&item.children, depth + 1))
                    return false;
            } else {
                if (!is_inside_archive(item.source)) {
                    *reason = tr_ora("a layer's image lies outside the file: \"%1\"").arg(item.source);
                    return false;
                }
                reader.skipCurrentElement();
            }
            items->append(std::move(item));
        }
        return !reader.hasError() || damaged();
    }

    StackItem readItem(bool isStack)
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        StackItem item;
        item.isStack = isStack;
        item.name = attributes.value(QLatin1String("name")).toString();
        item.source = attributes.value(QLatin1String("src")).toString();
        item.x = offset_attribute(attributes, "x");
        item.y = offset_attribute(attributes, "y");
        bool ok = false;
        const double opacity = attributes.value(QLatin1String("opacity")).toDouble(&ok);
        if (ok && std::isfinite(opacity))
            item.opacity = std::clamp(opacity, 0.0, 1.0);
        item.visible = attributes.value(QLatin1String("visibility")) != QLatin1String("hidden");
        const QString compositeOp = attributes.value(QLatin1String("composite-op")).toString();
        if (!compositeOp.isEmpty() && !blend_mode_from_composite_op(compositeOp, &item.blendMode))
            addWarning(tr_ora("Unknown blend mode \"%1\" read as Normal").arg(compositeOp));
        return item;
    }

    void addWarning(const QString& warning)
    {
        if (!document->warnings.contains(warning))
            document->warnings.append(warning);
    }

    QXmlStreamReader reader;
    StackDocument* document = nullptr;
    QString* reason = nullptr;
};

// A zip archive open for reading.
class ArchiveReader
{
public:
    explicit ArchiveReader(const QString& path)
    {
        int error = 0;
        archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    }
    ~ArchiveReader()
    {
        if (archive)
            zip_discard(archive);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool isOpen() const { return archive != nullptr; }

    // The bytes of the entry `name`, refused when they would be more than
    // `limit`: inflating stops there, whatever the archive claims.
    bool read(const QString& name, qint64 limit, QByteArray* bytes, QString* reason)
    {
        return read(name, [limit](const QByteArray&, QString*) { return limit; }, bytes, reason);
    }

    // As read() with a limit, the limit given by `limitOf` from the entry's
    // first headSize bytes (fewer when the entry is shorter); when it gives a
    // negative limit, the entry is refused with the reason it puts in `reason`.
    static constexpr qint64 headSize = 64;
    using EntryLimit = std::function<qint64(const QByteArray& head, QString* reason)>;
    bool read(const QString& name, const EntryLimit& limitOf, QByteArray* bytes, QString* reason)
    {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
        if (index < 0) {
            *reason = tr_ora("the file is damaged: its part \"%1\" is missing").arg(name);
            return false;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read").arg(name);
            return false;
        }
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file) {
            *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read (%2)")
                          .arg(name, QString::fromLocal8Bit(zip_strerror(archive)));
            return false;
        }
        QByteArray head(qsizetype(std::min<zip_uint64_t>(stat.size, headSize)), Qt::Uninitialized);
        bool ok = fill(file, head.data(), head.size());
        const qint64 limit = ok ? limitOf(head, reason) : 0;
        if (limit < 0) {
            zip_fclose(file);
            return false;
        }
        if (ok && stat.size > zip_uint64_t(limit)) {
            zip_fclose(file);
            return tooLarge(name, reason);
        }
        QByteArray data;
        try {
            data.resize(qsizetype(stat.size));
        } catch (const std::bad_alloc&) {
            zip_fclose(file);
            *reason = no_memory();
            return false;
        }
        std::memcpy(data.data(), head.constData(), size_t(head.size()));
        ok = ok && fill(file, data.data() + head.size(), data.size() - head.size());
        // The archive's directory may understate what the entry inflates to.
        char beyond = 0;
        const bool more = ok && zip_fread(file, &beyond, 1) > 0;
        ok = zip_fclose(file) == 0 && ok;
        if (more)
            return tooLarge(name, reason);
        if (!ok) {
            *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read").arg(name);
            return false;
        }
        *bytes = std::move(data);
        return true;
    }

private:
    // Reads exactly `size` bytes of `file` into `data`.
    static bool fill(zip_file_t* file, char* data, qint64 size)
    {
        for (qint64 done = 0; done < size;) {
            const zip_int64_t got = zip_fread(file, data + done, zip_uint64_t(size - done));
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    }

    static bool tooLarge(const QString& name, QString* reason)
    {
        *reason = tr_ora("the file is damaged: its part \"%1\" is far larger than the picture can be").arg(name);
        return false;
    }

    zip_t* archive = nullptr;
};

// A transparent image of `size`; null when there is no memory for it.
QImage transparent_image(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(0);
    return image;
}

QString larger_than_picture(const QString& source, const QSize& imageSize)
{
    return tr_ora("the layer \"%1\" is larger than the picture: %2 x %3 pixels")
        .arg(source)
        .arg(imageSize.width())
        .arg(imageSize.height());
}

// Builds the layers of a parsed stack. The layers' images are read from the
// archive one after the other (libzip reads an archive on one thread), then
// decoded and placed on the picture on thread_count() threads, then the
// nested stacks are composited.
class LayerBuilder
{
public:
    LayerBuilder(ArchiveReader* archive, const QSize& size) : archive(archive), size(size) {}

    // `items` (top first) into `layers` (bottom first).
    bool build(const QList<StackItem>& items, QList<Layer>* layers, QString* reason)
    {
        if (!readSources(items, QPoint(), reason) || !decodeSources(reason))
            return false;
        next = 0;
        return assemble(items, layers, reason);
    }

private:
    // One layer's image: its PNG, then the decoded image placed on the picture.
    struct Source
    {
        QString name;
        QPoint offset;
        QByteArray bytes;
        QImage image;
        QString reason;
    };

    // The images of `items` and of the stacks inside them, in the order
    // assemble() takes them, their offsets relative to `origin`.
    bool readSources(const QList<StackItem>& items, const QPoint& origin, QString* reason)
    {
        for (auto item = items.crbegin(); item != items.crend(); ++item) {
            const QPoint offset = origin + QPoint(item->x, item->y);
            if (item->isStack) {
                if (!readSources(item->children, offset, reason))
                    return false;
                continue;
            }
            Source source {item->source, offset, QByteArray(), QImage(), QString()};
            const auto limitOf = [&](const QByteArray& head, QString* why) { return imageLimit(item->source, head, why); };
            if (!archive->read(item->source, limitOf, &source.bytes, reason))
                return false;
            QBuffer header(&source.bytes);
            header.open(QIODevice::ReadOnly);
            const QSize imageSize = QImageReader(&header).size();
            if (imageSize.width() > size.width() || imageSize.height() > size.height()) {
                *reason = larger_than_picture(item->source, imageSize);
                return false;
            }
            sources.append(std::move(source));
        }
        return true;
    }

    // The most bytes the layer image `source` may take: what a PNG of its
    // size, as its header gives it, or else of the picture's size, can hold at
    // most (8 bytes a pixel and a filter byte a row, stored), with room for
    // the chunks' framing, stored deflate blocks and ancillary chunks. A PNG
    // larger than the picture is refused before it is inflated.
    qint64 imageLimit(const QString& source, const QByteArray& head, QString* reason) const
    {
        QSize imageSize = size;
        if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24 && head.mid(12, 4) == "IHDR") {
            const auto be32 = [&head](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
            if (be32(16) > quint32(size.width()) || be32(20) > quint32(size.height())) {
                *reason = larger_than_picture(source, QSize(int(std::min<quint32>(be32(16), INT_MAX)),
                                                              int(std::min<quint32>(be32(20), INT_MAX))));
                return -1;
            }
            imageSize = QSize(int(be32(16)), int(be32(20)));
        }
        const qint64 rows = imageSize.height();
        return rows * (1 + qint64(imageSize.width()) * 8) * 9 / 8 + (qint64(4) << 20);
    }

    bool decodeSources(QString* reason)
    {
        run_in_bands(int(sources.size()), 1, [this](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                try {
                    decode(&sources[i]);
                } catch (const std::bad_alloc&) {
                    sources[i].image = QImage();
                    sources[i].reason = no_memory();
                }
            }
        }, ProgressCallback());
        for (const Source& source : sources) {
            if (source.image.isNull()) {
                *reason = source.reason;
                return false;
            }
        }
        return true;
    }

    // Decodes `source` and places it on the picture; a null image and a
    // reason on failure.
    void decode(Source* source) const
    {
        QBuffer device(&source->bytes);
        device.open(QIODevice::ReadOnly);
        QImage decoded;
        QString why;
        const bool ok = decode_image(&device, &decoded, &why);
        device.close();
        source->bytes = QByteArray();
        if (!ok) {
            source->reason = tr_ora("the layer \"%1\" cannot be read: %2").arg(source->name, why);
            return;
        }
        if (decoded.size() == size && source->offset.isNull()) {
            source->image = decoded;
            return;
        }
        source->image = transparent_image(size);
        if (source->image.isNull()) {
            source->reason = no_memory();
            return;
        }
        const QPoint offset = source->offset;
        const QRect placed = QRect(offset, decoded.size()) & source->image.rect();
        for (int y = placed.top(); y <= placed.bottom(); ++y)
            std::memcpy(source->image.scanLine(y) + placed.left() * 4,
                        decoded.constScanLine(y - offset.y()) + (placed.left() - offset.x()) * 4,
                        size_t(placed.width()) * 4);
    }

    // `items` (top first) into `layers` (bottom first), taking the decoded
    // images in the order readSources() read them.
    bool assemble(const QList<StackItem>& items, QList<Layer>* layers, QString* reason)
    {
        for (auto item = items.crbegin(); item != items.crend(); ++item) {
            Layer layer;
            layer.name = item->name;
            layer.visible = item->visible;
            layer.opacity = item->opacity;
            layer.blendMode = item->blendMode;
            if (item->isStack) {
                QList<Layer> children;
                if (!assemble(item->children, &children, reason))
                    return false;
                layer.image = transparent_image(size);
                if (layer.image.isNull()) {
                    *reason = no_memory();
                    return false;
                }
                composite_in_bands(children, layer.image.rect(), &layer.image);
            } else {
                layer.image = std::move(sources[next++].image);
            }
            layers->append(std::move(layer));
        }
        return true;
    }

    ArchiveReader* archive;
    QSize size;
    QList<Source> sources;
    qsizetype next = 0;
};

// --- Writing -------------------------------------------------------------------

} // namespace

bool load_open_raster(const QString& path, QList<Layer>* layers, QStringList* warnings, QString* reason)
{
    if (!check_readable_file(path, reason))
        return false;
    ArchiveReader archive(path);
    if (!archive.isOpen()) {
        *reason = tr_ora("the file is not an OpenRaster picture, or it is damaged");
        return false;
    }
    QByteArray mimetype;
    if (!archive.read(QString::fromLatin1(openraster::mimetypeEntry), 256, &mimetype, reason))
        return false;
    if (mimetype.trimmed() != mimeType) {
        *reason = tr_ora("the file is not an OpenRaster picture");
        return false;
    }
    QByteArray xml;
    if (!archive.read(QString::fromLatin1(stackName), maxStackBytes, &xml, reason))
        return false;
    StackDocument document;
    if (!StackParser(xml).parse(&document, reason))
        return false;
    QList<Layer> built;
    try {
        LayerBuilder builder(&archive, QSize(document.width, document.height));
        if (!builder.build(document.items, &built, reason))
            return false;
    } catch (const std::bad_alloc&) {
        *reason = no_memory();
        return false;
    }
    if (built.isEmpty()) {
        *reason = tr_ora("the file's list of layers is empty");
        return false;
    }
    *layers = std::move(built);
    warnings->append(document.warnings);
    return true;
}
