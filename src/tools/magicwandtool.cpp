#include "magicwandtool.h"

#include "canvas.h"
#include "floodfill.h"
#include "intersectmasks.h"
#include "maskbits.h"

#include <new>

MagicWandTool::MagicWandTool()
    : SelectionTool(tr("Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects; [ ] tolerance"))
    , colourTolerance(64)
{
}

MagicWandTool::~MagicWandTool() = default;

// A click outside the picture does nothing, not even clear the selection.
void MagicWandTool::dragStarted(Qt::KeyboardModifiers modifiers)
{
    Document* document = canvas->document();
    const QImage& image = document->layerImage();
    QPoint seed;
    if (!pixelUnder(dragStart(), image.size(), &seed))
        return;
    // A click whose working memory cannot be had is refused: the selection
    // goes back to what it was before the combination rule cleared it.
    const QBitmap before = document->mask();
    SelectionTool::dragStarted(modifiers);
    const bool intersect = combination() == Combination::Intersect;
    QBitmap mask = document->mask();
    if (intersect && !mask.isNull())
        mask.clear();
    if (selectRegion(mask, image, seed, colourTolerance, combination() == Combination::Subtract)) {
        if (intersect)
            mask = intersect_masks(before, mask);
        if (!mask.isNull()) {
            document->setSelection(mask);
            return;
        }
    }
    document->setSelection(before);
    if (host)
        host->showLowMemory();
}

void MagicWandTool::keyPressEvent(int, const QString& text, Qt::KeyboardModifiers)
{
    if (text == QLatin1String("["))
        setTolerance(colourTolerance - 1);
    else if (text == QLatin1String("]"))
        setTolerance(colourTolerance + 1);
}

void MagicWandTool::setTolerance(int tolerance)
{
    colourTolerance = qMax(tolerance, 0);
    settingChanged();
}

QString MagicWandTool::settingText() const
{
    return tr("Wand tolerance %1").arg(colourTolerance);
}

// The mask is changed as a MonoLSB image with bit operations, only inside the
// region's bounding rectangle; what costs in proportion to the whole image is
// clearing the working bits and copying the mask out of and into the bitmap.
bool MagicWandTool::selectRegion(QBitmap& mask, const QImage& image, const QPoint& seed,
                                 int tolerance, bool subtract)
{
    if (image.depth() != 32 || mask.size() != image.size() || !image.rect().contains(seed))
        return false;
    QImage region(image.size(), QImage::Format_MonoLSB);
    if (region.isNull())
        return false;
    region.fill(0);
    QRect box;
    try {
        box = flood_fill(image, seed, tolerance, region);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (box.isEmpty())
        return true;

    // Bit value 1 is a selected pixel; adding sets the region's bits, subtracting clears them.
    QImage bits = MaskBits(mask).image();
    if (bits.isNull() || !bits.bits())
        return false;
    const int firstByte = box.left() >> 3;
    const int byteCount = (box.right() >> 3) - firstByte + 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* from = region.constScanLine(y) + firstByte;
        uchar* to = bits.scanLine(y) + firstByte;
        if (!subtract)
            for (int i = 0; i < byteCount; ++i)
                to[i] |= from[i];
        else
            for (int i = 0; i < byteCount; ++i)
                to[i] &= uchar(~from[i]);
    }
    const QBitmap result = QBitmap::fromImage(std::move(bits));
    if (result.isNull())
        return false;
    mask = result;
    return true;
}

QList<ToolOption> MagicWandTool::options() const
{
    // From 765 on every pixel is within reach: nothing larger is of use.
    return {{QStringLiteral("tolerance"), tr("Tolerance"), ToolOption::Kind::Number, 0, 765}};
}

QVariant MagicWandTool::option(const QString& id) const
{
    return id == QLatin1String("tolerance") ? QVariant(colourTolerance) : QVariant();
}

void MagicWandTool::setOption(const QString& id, const QVariant& value)
{
    if (id == QLatin1String("tolerance"))
        setTolerance(value.toInt());
}
