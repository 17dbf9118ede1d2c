#pragma once

// The filters of the registry by their command-line names, for the tests.

#include "filter.h"
#include "filterregistry.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <memory>

namespace filtertest {

// A new filter of the registry named `commandName`, owned by the caller;
// null when there is none.
inline std::unique_ptr<Filter> registryFilter(const QString& commandName)
{
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        std::unique_ptr<Filter> filter(entry.create(nullptr));
        if (filter->commandName() == commandName)
            return filter;
    }
    return nullptr;
}

// The largest difference of one channel between two images of one size, and
// where it is.
struct Difference
{
    int levels = 0;
    QPoint at;
    QRgb actual = 0;
    QRgb expected = 0;
    QString text() const
    {
        return QString("%1 levels at (%2, %3): 0x%4, expected 0x%5")
            .arg(levels).arg(at.x()).arg(at.y())
            .arg(actual, 8, 16, QChar('0')).arg(expected, 8, 16, QChar('0'));
    }
};

inline Difference largestDifference(const QImage& actual, const QImage& expected)
{
    Difference largest;
    if (actual.size() != expected.size()) {
        largest.levels = 256;
        return largest;
    }
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                    std::abs(qBlue(a[x]) - qBlue(e[x])), std::abs(qAlpha(a[x]) - qAlpha(e[x]))});
            if (d > largest.levels)
                largest = {d, QPoint(x, y), a[x], e[x]};
        }
    }
    return largest;
}

// An ellipse and a rectangle as a selection mask of `size` (1 selected),
// for a canvas's mask or to pick the pixels a selected run changes.
inline void paintSelection(QPaintDevice* mask, const QSize& size)
{
    QPainter painter(mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(3, 4, size.width() / 2, size.height() - 7));
    painter.fillRect(QRect(size.width() * 2 / 3, 2, size.width() / 4, size.height() / 2), Qt::color1);
}

} // namespace filtertest
