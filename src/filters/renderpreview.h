#pragma once

#include <QImage>

class Filter;
class FilterSettings;
struct SampleGrid;

// What a run of `filter` with `settings` would leave of `source` (premultiplied
// ARGB) at the samples of `grid`: the result laid on the picture as the
// filter's description says (source-over or replacing) inside the selection `mask` (1-bit rows of the image's size read
// as MaskBits reads them; null selects everything), the picture elsewhere.
// An image of the grid's size; null when the memory cannot be had. Safe off
// the GUI thread, one call per filter at a time.
QImage render_preview(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                      const FilterSettings& settings);
