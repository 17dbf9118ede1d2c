#include "loadopenraster.h"

#include "archivereader.h"
#include "checkreadablefile.h"
#include "compositeinbands.h"
#include "decodeimage.h"
#include "openrasterlayout.h"
#include "openrastermessages.h"
#include "runinbands.h"
#include "stackparser.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

using openraster::mimeType;
using openraster::stackName;

// stack.xml of a thousand layers takes a few hundred kilobytes.
constexpr qint64 maxStackBytes = qint64(8) << 20;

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
                    sources[i].reason = ora_no_memory();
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
            source->reason = ora_no_memory();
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
                    *reason = ora_no_memory();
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
        *reason = ora_no_memory();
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
