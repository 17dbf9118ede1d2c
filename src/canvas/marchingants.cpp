#include "marchingants.h"

#include "maskbits.h"

#include <QPainter>
#include <QtAlgorithms>
#include <QtEndian>

bool MarchingAnts::init()
{
    const QImage loaded(":/data/worm_8.png");
    if (loaded.isNull())
        return false;
    // Converted once so that colouring needs no conversion per tick.
    pattern = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    currentPhase = 0;
    return true;
}

void MarchingAnts::step()
{
    currentPhase = (currentPhase + 1) % 8; // only the phase modulo 8 is ever used
}

void MarchingAnts::outlineChanged(bool nothingToDraw)
{
    if (nothingToDraw)
        antsImage = QImage();
    antsPhase = -1;
}

void MarchingAnts::draw(QPainter& painter, const QBitmap& outline)
{
    if (outline.isNull())
        return;
    const int phase = currentPhase % 8;
    if (antsPhase != phase) {
        if (antsPhase < 0 || antsImage.size() != outline.size()) {
            if (antsImage.size() != outline.size())
                antsImage = QImage(outline.size(), QImage::Format_ARGB32_Premultiplied);
            antsImage.fill(0);
        }
        colour(outline, phase);
        antsPhase = phase;
    }
    painter.setViewTransformEnabled(false);
    painter.drawImage(0, 0, antsImage);
}

// Only the outline pixels are written; the others keep the transparency of
// the last fill, which an outline change or a new size renews.
void MarchingAnts::colour(const QBitmap& outline, int phase)
{
    const MaskBits bits(outline);
    const QImage& rows = bits.image();
    const int pw = pattern.width();
    const int ph = pattern.height();
    const int words = (rows.width() + 31) / 32;
    const quint32 tail = MaskBits::tailBits(rows.width());
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* line = rows.constScanLine(y);
        const auto* tile = reinterpret_cast<const quint32*>(pattern.constScanLine(y % ph));
        auto* out = reinterpret_cast<quint32*>(antsImage.scanLine(y));
        for (int k = 0; k < words; ++k) {
            quint32 word = qFromLittleEndian<quint32>(line + 4 * k);
            if (k == words - 1)
                word &= tail;
            while (word) {
                const int x = 32 * k + qCountTrailingZeroBits(word);
                out[x] = tile[((x - phase) % pw + pw) % pw];
                word &= word - 1;
            }
        }
    }
}
