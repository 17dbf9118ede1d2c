/*
 * Turns the XML of a layer stack into a tree of StackItem, under limits on size, count and depth.
 * parse() checks the root element and the picture's size, then readStack() reads the outermost
 * stack and calls itself for nested ones, while readItem() takes an element's attributes. They
 * share one forward-only reader, so an element has to be read or skipped to its end before its
 * next sibling can be reached. A false result passes straight up to parse()'s caller with the
 * reason already set.
 */
#include "stackparser.h"

#include "loadimage.h"
#include "loadopenraster.h"
#include "openrastermessages.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Stacks inside stacks, each composited on its own before the one above.
constexpr int maxStackDepth = 64;
// Every layer and stack of a file may need an image of the picture's size
// at once: together they may hold four of the largest pictures.
constexpr qint64 maxTotalPixels = 4 * maxImagePixels;

// An offset attribute: whole pixels (some writers add a fraction), 0 when
// absent or unreadable, clamped so that sums of offsets cannot overflow.
int offset_attribute(const QXmlStreamAttributes& attributes, const char* name)
{
    bool ok = false;
    const double value = attributes.value(QLatin1String(name)).toDouble(&ok);
    // "inf" and "nan" parse as numbers, hence the test for finite values. Below, 2.6 gives 3 and
    // 5e9 gives 100000000.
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
    // Both kinds of slash separate parts, and only a whole part counts: "a/../b.png" is refused,
    // "a..b.png" is not.
    const QStringList parts = source.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}

} // namespace

bool StackParser::parse(StackDocument* document, QString* reason)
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
    // Each side is compared first, so that a side too large by itself is refused before the two
    // are multiplied.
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
            // Only the first stack is read. A later one is skipped whole, like any other element,
            // or the loop would step into its children.
            reader.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the end of the image element and at an XML error.
    if (reader.hasError())
        return damaged();
    if (!haveStack) {
        *reason = tr_ora("the file's list of layers is empty");
        return false;
    }
    // Counts nested stacks as well as layers: four items of the largest allowed size just pass, a
    // fifth is refused.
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

bool StackParser::damaged()
{
    *reason = tr_ora("the file's list of layers is damaged (%1)")
                  .arg(reader.hasError() ? reader.errorString() : tr_ora("no image element"));
    return false;
}

bool StackParser::readStack(QList<StackItem>* items, int depth)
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
        // The count runs over the whole document, not per stack: the 1000th item is accepted, the
        // 1001st ends the reading.
        if (++document->itemCount > maxOpenRasterLayers) {
            *reason = tr_ora("the picture has more than %1 layers").arg(maxOpenRasterLayers);
            return false;
        }
        // Attributes belong to the element the reader stands on, so they are taken before the
        // recursion or the skip moves it on.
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

StackItem StackParser::readItem(bool isStack)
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
    // A missing or unreadable opacity keeps the default of 1.0; 1.5 is clamped to 1.0.
    if (ok && std::isfinite(opacity))
        item.opacity = std::clamp(opacity, 0.0, 1.0);
    // An absent or unknown visibility counts as visible.
    item.visible = attributes.value(QLatin1String("visibility")) != QLatin1String("hidden");
    const QString compositeOp = attributes.value(QLatin1String("composite-op")).toString();
    if (!compositeOp.isEmpty() && !blend_mode_from_composite_op(compositeOp, &item.blendMode))
        addWarning(tr_ora("Unknown blend mode \"%1\" read as Normal").arg(compositeOp));
    return item;
}

void StackParser::addWarning(const QString& warning)
{
    // A message is kept once however many items cause it; two different unknown blend modes still
    // give two, as the text holds the name.
    if (!document->warnings.contains(warning))
        document->warnings.append(warning);
}
