/*
 * Flattens a premultiplied picture onto white in one pass, after a scan that stops at the first
 * pixel not fully opaque; opaque pictures and those in another format are handed back as they
 * came.
 */
#include "compositeontowhite.h"

#include "copyimagemetadata.h"

#include <algorithm>

namespace {

bool is_opaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // Alpha is the top byte, so a value below 0xff000000 means alpha under 255.
        if (std::any_of(line, line + image.width(), [](quint32 pixel) { return pixel < 0xff000000u; }))
            return false;
    }
    return true;
}

} // namespace

QImage composite_onto_white(const QImage& image, bool* composed)
{
    *composed = false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied || is_opaque(image))
        return image;
    QImage result(image.size(), QImage::Format_RGB32);
    if (result.isNull())
        return result;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(image.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied: white under alpha a adds 255 - a to each colour
            // byte, exactly, and no byte can carry into the next.
            const quint32 uncovered = 255 - (in[x] >> 24);
            // For example, 0x80000000 (black at alpha 128) leaves 127 uncovered and becomes
            // 0xff7f7f7f.
            out[x] = (in[x] | 0xff000000u) + uncovered * 0x010101u;
        }
    }
    copy_image_metadata(image, result);
    *composed = true;
    return result;
}
