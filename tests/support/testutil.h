#pragma once

// Shared helpers of the test suite.

#include <QApplication>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testutil {

// Empty when the two images have the same size, format and pixels; otherwise
// a description of the first difference (size, format, or first pixel).
inline QString imageDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QString("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    if (actual.format() != expected.format())
        return QString("format %1, expected %2").arg(int(actual.format())).arg(int(expected.format()));
    if (actual.depth() != 32)
        return actual == expected ? QString() : QString("images of depth %1 differ").arg(actual.depth());
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const quint32*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x)
            if (a[x] != e[x])
                return QString("pixel (%1, %2) is 0x%3, expected 0x%4")
                    .arg(x).arg(y).arg(a[x], 8, 16, QChar('0')).arg(e[x], 8, 16, QChar('0'));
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
