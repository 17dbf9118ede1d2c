#pragma once

#include <QtGlobal>

#include <array>

class QImage;

// Per colour channel (red, green, blue), how many of the pixels that are not
// transparent have each 8-bit un-premultiplied value (rounded), counted on
// all threads.
using ChannelHistograms = std::array<std::array<qint64, 256>, 3>;

ChannelHistograms channel_histograms(const QImage& image);
