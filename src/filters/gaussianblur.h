#pragma once

#include "progresscallback.h"

class QImage;

// Convolves `source` (premultiplied ARGB, every channel alike) with a
// Gaussian of standard deviation `sigma` (0.1 or more), the border pixels
// repeated outwards, into `result` (made as Filter::prepareResult() makes
// it). A fourth-order recursive filter (Deriche's) in double precision, rows
// then columns, so its time does not depend on sigma; it stays within 0.15
// of a level of the exact convolution before the two roundings to 8 bits (the
// rows' and the columns'), so the result is within one level of the exact
// Gaussian rounded. On all threads, the same bytes on any number of them.
// Reports rows and then strips of columns to `progress` as steps
// 0 .. gaussian_blur_steps() - 1. False when cancelled or without memory.
bool gaussian_blur(const QImage& source, QImage& result, double sigma, const ProgressCallback& progress);

// The steps gaussian_blur() reports for an image of `width` x `height`.
int gaussian_blur_steps(int width, int height);
