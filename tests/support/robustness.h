#pragma once

// Checks shared by the degenerate-case and randomised-sequence tests: pixel
// validity, selection bits, confinement of edits to the selection, and the
// pointer shapes each tool keeps on the canvas's cursor stack.

#include "mainwindow.h"
#include "maskbits.h"

#include <QBitmap>
#include <QImage>
#include <QString>

#include <vector>

namespace robustness {

// Empty when every pixel of the 32-bit premultiplied `image` has each colour
// byte at most its alpha; otherwise the first pixel that does not.
inline QString invalidPremultiplied(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("the image is null");
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return QString("format %1, expected premultiplied ARGB").arg(int(image.format()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (qRed(p) > a || qGreen(p) > a || qBlue(p) > a)
                return QString("pixel (%1, %2) is 0x%3: a colour byte exceeds alpha")
                    .arg(x).arg(y).arg(p, 8, 16, QChar('0'));
        }
    }
    return QString();
}

// One byte per pixel, row after row: 1 where `mask` is selected.
inline std::vector<uchar> maskBits(const QBitmap& mask)
{
    std::vector<uchar> bits;
    const MaskBits mono(mask);
    if (mono.isNull())
        return bits;
    bits.reserve(size_t(mono.width()) * size_t(mono.height()));
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            bits.push_back(mono.isSelected(x, y) ? 1 : 0);
    return bits;
}

inline bool anySet(const std::vector<uchar>& bits)
{
    for (uchar b : bits)
        if (b)
            return true;
    return false;
}

// Empty when `after` equals `before` at every pixel the selection `bits`
// (maskBits of an image of their size) leaves out; an empty selection leaves
// nothing out.
inline QString changedOutsideSelection(const QImage& after, const QImage& before,
                                       const std::vector<uchar>& bits)
{
    if (after.size() != before.size())
        return QStringLiteral("the image changed size");
    if (!anySet(bits))
        return QString();
    const int width = after.width();
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (!bits[size_t(y) * size_t(width) + size_t(x)] && a[x] != b[x])
                return QString("unselected pixel (%1, %2) changed from 0x%3 to 0x%4")
                    .arg(x).arg(y).arg(b[x], 8, 16, QChar('0')).arg(a[x], 8, 16, QChar('0'));
    }
    return QString();
}

// The pointer shapes a tool keeps pushed while it is on top and idle: one for
// the tools with their own pointer and for the canvas's scroll tool (any tool
// that is not one of the window's), none for Move and Text.
inline int cursorPushes(const MainWindow* window, const Tool* top)
{
    if (!top)
        return 0;
    if (top == window->toolNamed("move") || top == window->toolNamed("text"))
        return 0;
    return 1;
}

} // namespace robustness
