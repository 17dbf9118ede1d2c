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

// Pixel `x` of a row of `bytes`-byte pixels as hex: a 32-bit pixel as the
// word it stores, other sizes as their bytes in memory order.
inline QString storedPixel(const uchar* row, int x, int bytes)
{
    const uchar* pixel = row + qsizetype(x) * bytes;
    if (bytes == 4) {
        quint32 word;
        memcpy(&word, pixel, sizeof word);
        return QString("%1").arg(word, 8, 16, QChar('0'));
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pixel), bytes).toHex());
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
    const QString difference("pixel (%1, %2) is 0x%3, expected 0x%4");
    if (isIndexed(actual.format())) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb e = expected.pixel(x, y);
                if (a != e)
                    return difference.arg(x).arg(y)
                        .arg(a, 8, 16, QChar('0')).arg(e, 8, 16, QChar('0'));
            }
        return QString();
    }
    const int bytes = actual.depth() / 8;
    const size_t rowBytes = size_t(actual.width()) * size_t(bytes);
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        if (memcmp(a, e, rowBytes) == 0)
            continue;
        for (int x = 0; x < actual.width(); ++x)
            if (memcmp(a + qsizetype(x) * bytes, e + qsizetype(x) * bytes, size_t(bytes)) != 0)
                return difference.arg(x).arg(y)
                    .arg(storedPixel(a, x, bytes), storedPixel(e, x, bytes));
    }
    return QString();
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
