#include "edgedetect.h"

#include "maskbits.h"

#include <QImage>
#include <QtEndian>

#include <vector>

namespace {

// One row of the bitmap as 32-bit words, pixel x at bit x % 32 of word x / 32,
// the padding after the last pixel cleared.
void load_row(const QImage& image, int y, std::vector<quint32>& row)
{
    const uchar* line = image.constScanLine(y);
    const int words = int(row.size());
    for (int k = 0; k < words; ++k)
        row[size_t(k)] = qFromLittleEndian<quint32>(line + 4 * k);
    row[size_t(words - 1)] &= MaskBits::tailBits(image.width());
}

// Pixels whose left and right neighbours and themselves are all set; pixels
// beyond either end count as unset.
void and_across(const std::vector<quint32>& row, std::vector<quint32>& across)
{
    const size_t words = row.size();
    for (size_t k = 0; k < words; ++k) {
        const quint32 left = (row[k] << 1) | (k > 0 ? row[k - 1] >> 31 : 0);
        const quint32 right = (row[k] >> 1) | (k + 1 < words ? row[k + 1] << 31 : 0);
        across[k] = row[k] & left & right;
    }
}

} // namespace

// A pixel is an outline pixel when it is selected and not all of its 3 x 3
// neighbourhood is, with everything outside the bitmap unselected. That is
// the same as: interior pixels with an unselected neighbour, plus every
// selected pixel of the border rows and columns.
QBitmap find_edges(const QBitmap& bits)
{
    if (bits.isNull())
        return QBitmap();
    const MaskBits mask(bits);
    const QImage& in = mask.image();
    const int width = in.width();
    const int height = in.height();
    const size_t words = size_t((width + 31) / 32);

    QImage out = MaskBits::blankImage(QSize(width, height));

    // Rolling rows: the current one, and the across-ANDs of the rows above,
    // at and below it.
    std::vector<quint32> current(words), next(words);
    std::vector<quint32> above(words, 0), here(words), below(words, 0);
    load_row(in, 0, current);
    and_across(current, here);
    quint32 found = 0;
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height) {
            load_row(in, y + 1, next);
            and_across(next, below);
        } else {
            std::fill(below.begin(), below.end(), 0);
        }
        uchar* line = out.scanLine(y);
        for (size_t k = 0; k < words; ++k) {
            const quint32 edge = current[k] & ~(above[k] & here[k] & below[k]);
            found |= edge;
            qToLittleEndian(edge, line + 4 * k);
        }
        above.swap(here);
        here.swap(below);
        current.swap(next);
    }
    if (!found)
        return QBitmap();
    return QBitmap::fromImage(std::move(out));
}
