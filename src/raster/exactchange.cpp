/*
 * Applies a reversible change to a picture and names the change that reverses it. Work that cannot
 * be done in place goes to a pool buffer, which replaces the picture only once complete, so a
 * failed allocation leaves the picture untouched.
 */
#include "exactchange.h"

#include "copyimagemetadata.h"
#include "invertcolours.h"
#include "memorypool.h"

#include <QImage>

namespace {

// Only the quarter turns need swapping; a half turn or a mirror applied twice restores the
// picture.
Reorientation undoing(Reorientation how)
{
    switch (how) {
    case Reorientation::RotateClockwise:
        return Reorientation::RotateCounterClockwise;
    case Reorientation::RotateCounterClockwise:
        return Reorientation::RotateClockwise;
    case Reorientation::Rotate180:
    case Reorientation::FlipHorizontal:
    case Reorientation::FlipVertical:
        break;
    }
    return how;
}

} // namespace

ExactChange::ExactChange(Kind kind, Reorientation how)
    : kind(kind)
    , how(how)
{
}

ExactChange ExactChange::invertColours()
{
    // The reorientation is a filler here: inverse() and apply() read `how` for Kind::Reorient
    // only.
    return ExactChange(Kind::InvertColours, Reorientation::Rotate180);
}

ExactChange ExactChange::reorientation(Reorientation how)
{
    return ExactChange(Kind::Reorient, how);
}

ExactChange ExactChange::inverse() const
{
    return kind == Kind::Reorient ? reorientation(undoing(how)) : *this;
}

bool ExactChange::apply(QImage& image) const
{
    if (kind == Kind::InvertColours && image.isDetached()) {
        invert_colours(image, image);
        return true;
    }
    const bool turn = kind == Kind::Reorient
        && (how == Reorientation::RotateClockwise || how == Reorientation::RotateCounterClockwise);
    QImage changed = MemoryPool::instance().takeImage(turn ? image.size().transposed() : image.size(), image.format());
    if (changed.isNull())
        return false;
    if (kind == Kind::InvertColours)
        invert_colours(image, changed);
    else
        reorient_image(image, how, changed);
    copy_image_metadata(image, changed);
    // A quarter turn exchanges the axes, so their resolutions swap too; this must follow the
    // metadata copy, which would overwrite it.
    if (turn) {
        changed.setDotsPerMeterX(image.dotsPerMeterY());
        changed.setDotsPerMeterY(image.dotsPerMeterX());
    }
    image = std::move(changed);
    return true;
}
