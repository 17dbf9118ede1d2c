#pragma once

#include <vector>

// For one axis of an unsmoothed, scaled QPainter::drawImage(target, image,
// source) with target == source, mapped to the device by x * scale + offset:
// the image line the raster engine's scaled blit shows at every device pixel
// in [0, deviceLength), -1 where it shows none. `start` and `length` give
// the drawn source span, `imageLength` the image's extent. This follows the
// blit's own fixed-point stepping (16 fraction bits) and edge rounding, so
// that an overlay computed from it lines up with the painted image pixel for
// pixel; its positions are 64-bit where the blit's are 32-bit, so that it
// stays right for images up to 2^24 pixels along the axis, where the blit's
// wrap past line 32,768.
std::vector<int> blit_axis(int start, int length, double scale, double offset, int deviceLength, int imageLength);
