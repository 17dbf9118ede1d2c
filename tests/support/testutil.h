#pragma once

// Shared helpers of the test suite.

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>

namespace testutil {

// Whether the pixels of `format` are indexes into a colour table.
inline bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB
        || format == QImage::Format_Indexed8;
}

inline QString pixelDifference(int x, int y, const QString& actual, const QString& expected)
{
    return QString("pixel (%1, %2) is 0x%3, expected 0x%4").arg(x).arg(y).arg(actual, expected);
}

inline QString hex32(quint32 value)
{
    return QString("%1").arg(value, 8, 16, QChar('0'));
}

// Pixel `x` of a row of `bytes`-byte pixels as hex: a 32-bit pixel as the
// word it stores, other sizes as their bytes in memory order.
inline QString storedPixel(const uchar* row, int x, int bytes)
{
    const uchar* pixel = row + qsizetype(x) * bytes;
    if (bytes == 4) {
        quint32 word;
        memcpy(&word, pixel, sizeof word);
        return hex32(word);
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pixel), bytes).toHex());
}

// The first pixel where two indexed images of one size and format show
// different colours. With one colour table, equal whole bytes of a row are
// equal pixels, which spares looking up the colours of most rows.
inline QString shownPixelDifference(const QImage& actual, const QImage& expected)
{
    const bool sameTable = actual.colorTable() == expected.colorTable();
    const size_t wholeBytes = size_t(actual.width()) * size_t(actual.depth()) / 8;
    const int wholePixels = int(wholeBytes * 8 / size_t(actual.depth()));
    for (int y = 0; y < actual.height(); ++y) {
        const bool bytesEqual =
            sameTable && memcmp(actual.constScanLine(y), expected.constScanLine(y), wholeBytes) == 0;
        for (int x = bytesEqual ? wholePixels : 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a != e)
                return pixelDifference(x, y, hex32(a), hex32(e));
        }
    }
    return QString();
}

// The first pixel where two images of one size and format, of whole bytes
// per pixel, store different bytes.
inline QString storedPixelDifference(const QImage& actual, const QImage& expected)
{
    const int bytes = actual.depth() / 8;
    const size_t rowBytes = size_t(actual.width()) * size_t(bytes);
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        if (memcmp(a, e, rowBytes) == 0)
            continue;
        for (int x = 0; x < actual.width(); ++x)
            if (memcmp(a + qsizetype(x) * bytes, e + qsizetype(x) * bytes, size_t(bytes)) != 0)
                return pixelDifference(x, y, storedPixel(a, x, bytes), storedPixel(e, x, bytes));
    }
    return QString();
}

// Empty when the two images have the same size, format and pixels; otherwise
// a description of the first difference (size, format, or first pixel). The
// pixels of indexed images are the colours they show, so that two bitmaps with
// swapped colour tables and inverted bits are equal; those of the other
// formats are their stored bytes, so that nothing is lost to a conversion.
inline QString imageDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QString("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    if (actual.format() != expected.format())
        return QString("format %1, expected %2").arg(int(actual.format())).arg(int(expected.format()));
    return isIndexed(actual.format()) ? shownPixelDifference(actual, expected)
                                      : storedPixelDifference(actual, expected);
}

} // namespace testutil

// Compares two images and fails the test with the first difference.
#define COMPARE_IMAGES(actual, expected)                                                   \
    do {                                                                                   \
        const QString difference_ = testutil::imageDifference((actual), (expected));      \
        if (!difference_.isEmpty())                                                        \
            QFAIL(qPrintable(difference_));                                                \
    } while (false)

namespace testutil {

// Runs `answer` on the next modal widget once it is shown (polled from
// zero-delay timers, so it works for any exec()-style dialog). Call it right
// before the code that opens the dialog.
inline void answerNextModal(std::function<void(QWidget*)> answer, int attempts = 2000)
{
    QTimer::singleShot(0, qApp, [answer, attempts]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            answer(modal);
            return;
        }
        if (attempts > 0)
            answerNextModal(answer, attempts - 1);
    });
}

} // namespace testutil
