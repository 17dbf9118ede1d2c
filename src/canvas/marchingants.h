#pragma once

#include <QBitmap>
#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

// The moving dashes along the selection's outline. Widget pixel (x, y) of the
// outline shows pixel ((x - phase) mod 8, y mod 8) of the 8 x 8 pattern: the
// tiled pattern, shifted right by the phase, seen through the outline.
//
// On a 32-bit raster image the outline pixels are drawn straight over its
// pixels, and nothing else is read or written. On any other device they are
// coloured into a transparent widget-sized image, again after every outline
// change and on every phase step, and that image is drawn over the frame
// without a clip, strip by strip of rows, and within a strip only the runs
// of columns that hold outline pixels: the transparent rest would change
// nothing.
// (A fill with the tiled pattern through a clip of the outline's region gives
// the same pixels, but costs some 15 to 25 ms for a large ragged outline on a
// full-HD widget, on every tick.)
class MarchingAnts
{
public:
    // Milliseconds between two phase steps.
    static constexpr int stepInterval = 125;

    // Loads the pattern and restarts at phase 0; false when the pattern is missing.
    bool init();
    int phase() const { return currentPhase; }
    void step();
    // Call after every rebuild of the outline, with the outline in widget
    // pixels; a null one (nothing to draw) releases the ants' memory.
    void outlineChanged(const QBitmap& outline);
    // Draws the ants of the last outline at the widget's origin, with the
    // painter's view transform turned off.
    void draw(QPainter& painter);

private:
    // Rows of this many pixels form a strip.
    static constexpr int stripRows = 16;
    // Within a strip, up to this many 32-pixel columns without outline
    // pixels between two that have some are drawn through rather than
    // starting another run: a drawImage() call costs some 400 ns, a column of
    // a strip some 90 ns (measured on a full-HD frame).
    static constexpr int maxGapWords = 4;

    void colour(int phase);


    QImage pattern;
    int currentPhase = 0;
    // The ants as drawn: the outline coloured with the pattern at antsPhase,
    // transparent elsewhere; phase -1 after an outline change.
    QImage antsImage;
    int antsPhase = -1;
    // The outline as read once per change (1 bit per pixel, bit 1 = outline)
    // and, per strip of rows, the rectangles of its runs of columns with
    // outline pixels, each trimmed to its first and last outline column;
    // they do not overlap, and columns without any are left out.
    QImage outlineBits;
    QList<QRect> strips;
};
