#pragma once

#include "reorientimage.h"

class QImage;

// A change of a layer's pixels that another change undoes byte for byte,
// whatever the pixels hold: complementing the colours against alpha
// (invert_colours()), and the turns and mirrors of reorient_image(). An undo
// step of one can keep the change instead of the pixels it replaced. A value.
class ExactChange
{
public:
    static ExactChange invertColours();
    static ExactChange reorientation(Reorientation how);

    // The change that undoes this one.
    ExactChange inverse() const;
    // Makes the change to `image` (premultiplied ARGB): in place where it
    // can (the colours, of an image that shares its pixels with no other),
    // else into a buffer from MemoryPool, keeping the image's resolution,
    // colour space and text. False, and `image` as it was, when that buffer
    // cannot be had.
    bool apply(QImage& image) const;

private:
    enum class Kind { InvertColours, Reorient };
    ExactChange(Kind kind, Reorientation how);

    Kind kind;
    // Reorient: how.
    Reorientation how;
};
