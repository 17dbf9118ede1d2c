#include "strokecoverage.h"

#include <algorithm>
#include <cmath>

bool StrokeCoverage::start(const QSize& size)
{
    if (covered.size() != size)
        covered = QImage(size, QImage::Format_Alpha8);
    if (covered.isNull())
        return false;
    covered.fill(0);
    return true;
}

void StrokeCoverage::finish()
{
    covered = QImage();
}

void StrokeCoverage::claim(QImage& layer, const QPoint& topLeft, double opacity, QRgb colour)
{
    const int channels[4] = {int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff),
                             int(colour >> 24)};
    for (int y = 0; y < layer.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(layer.scanLine(y));
        const int py = topLeft.y() + y;
        uchar* done = py >= 0 && py < covered.height() ? covered.scanLine(py) : nullptr;
        for (int x = 0; x < layer.width(); ++x) {
            const int px = topLeft.x() + x;
            const int wanted = int(line[x] >> 24);
            if (!done || px < 0 || px >= covered.width() || wanted <= done[px]) {
                line[x] = 0;
                continue;
            }
            const double c = done[px] / 255.0;
            const double s = opacity * (wanted / 255.0 - c) / (1 - opacity * c);
            done[px] = uchar(wanted);
            quint32 pixel = 0;
            for (int i = 0; i < 4; ++i)
                pixel |= quint32(std::lround(channels[i] * s)) << (8 * i);
            line[x] = pixel;
        }
    }
}
