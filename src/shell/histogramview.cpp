/*
 * Draws three overlaid 256-bin colour histograms from a copy of the counts taken at construction.
 * Painting rescales to the current widget size each time and changes no state.
 */
#include "histogramview.h"

#include <QPainter>

#include <algorithm>

HistogramView::HistogramView(const ChannelHistograms& histograms, QWidget* parent)
    : QWidget(parent)
    , counts(histograms)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HistogramView::sizeHint() const
{
    return QSize(256 + 2, 100);
}

QSize HistogramView::minimumSizeHint() const
{
    return sizeHint();
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    painter.fillRect(area, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor colours[3] = {QColor(220, 40, 40), QColor(40, 200, 40), QColor(50, 80, 240)};
    for (size_t c = 0; c < 3; ++c) {
        std::array<qint64, 256> sorted = counts[c];
        // Puts the second largest count at index 254, working on a copy because the bins get
        // reordered. With counts 9000, 200 and smaller ones, 200 sets the scale and the 9000 bar
        // is clipped to full height. The floor of 1 avoids dividing by zero when fewer than two
        // bins are filled.
        std::nth_element(sorted.begin(), sorted.end() - 2, sorted.end());
        const double tallest = double(std::max<qint64>(1, sorted[254]));
        for (int v = 0; v < 256; ++v) {
            // Both edges come from the same formula, so neighbouring bars meet without gaps at any
            // width.
            const int left = area.left() + v * area.width() / 256;
            const int right = area.left() + (v + 1) * area.width() / 256;
            const int bar = int(std::min(1.0, double(counts[c][size_t(v)]) / tallest) * area.height() + 0.5);
            painter.fillRect(QRect(left, area.bottom() + 1 - bar, std::max(1, right - left), bar), colours[c]);
        }
    }
}
