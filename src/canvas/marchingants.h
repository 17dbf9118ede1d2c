#pragma once

#include <QBitmap>
#include <QImage>

class QPainter;

// The moving dashes along the selection's outline. Widget pixel (x, y) of the
// outline shows pixel ((x - phase) mod 8, y mod 8) of the 8 x 8 pattern: the
// tiled pattern, shifted right by the phase, seen through the outline.
//
// The outline pixels are coloured into a transparent widget-sized image, again
// after every outline change and on every phase step, and that image is drawn
// over the frame without a clip. (A fill with the tiled pattern through a clip
// of the outline's region gives the same pixels, but costs some 15 to 25 ms
// for a large ragged outline on a full-HD widget, on every tick.)
class MarchingAnts
{
public:
    // Milliseconds between two phase steps.
    static constexpr int stepInterval = 125;

    // Loads the pattern and restarts at phase 0; false when the pattern is missing.
    bool init();
    int phase() const { return currentPhase; }
    void step();
    // Call after every rebuild of the outline. With `nothingToDraw` the image
    // of the ants is released: no need to keep its memory.
    void outlineChanged(bool nothingToDraw);
    // Draws the ants of `outline` (widget pixels; null draws nothing) at the
    // widget's origin, with the painter's view transform turned off.
    void draw(QPainter& painter, const QBitmap& outline);

private:
    void colour(const QBitmap& outline, int phase);

    QImage pattern;
    int currentPhase = 0;
    // The ants as drawn: the outline coloured with the pattern at antsPhase,
    // transparent elsewhere; phase -1 after an outline change.
    QImage antsImage;
    int antsPhase = -1;
};
