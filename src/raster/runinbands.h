#pragma once

#include "progresscallback.h"

#include <QtGlobal>

#include <functional>

// The work on the rows [begin, end) of a picture. It is called concurrently
// for disjoint bands, from the calling thread and from threads of
// QThreadPool::globalInstance(), so it must write nothing but its own rows'
// output and read nothing that another band writes.
using BandWork = std::function<void(int begin, int end)>;

// Runs `work` over the rows 0 .. rows - 1 in bands of `bandRows` rows (the
// last may be shorter), on thread_count() threads: the calling thread takes
// part, the others come from the global thread pool. Which thread does which
// band is left to chance, so a result is the same for every thread count only
// when each band's output depends on the input alone.
//
// `progress` (may be empty) is called on the calling thread only, once for
// every finished row, with the steps 0, 1, 2, ... in order (the number of
// rows finished so far, less one), however the bands finish. When it returns
// false no further band is started, the bands being worked on are finished,
// and run_in_bands returns false once every thread has left `work`. True when
// every row is done.
bool run_in_bands(int rows, int bandRows, const BandWork& work, const ProgressCallback& progress);

// A band height for work of about `rowCost` pixels per row: bands of about
// 64 k pixels, and at least eight bands per thread where the picture has
// the rows for it, so that threads that finish early find work left.
int band_rows(int rows, qint64 rowCost);
