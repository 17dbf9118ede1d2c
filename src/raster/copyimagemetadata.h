#pragma once

class QImage;

// Gives `to` everything of `from` but its pixels and geometry: resolution,
// offset, device pixel ratio, colour space and text. What a copy of a picture
// made into another buffer needs to be the same picture.
void copy_image_metadata(const QImage& from, QImage& to);
