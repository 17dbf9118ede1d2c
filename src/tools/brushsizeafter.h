#pragma once

// The size `steps` steps of the brush's size table away from `size`
// (negative shrinks), clamped to minimum..maximum. The table grows by 1 up
// to 15, then by 5, 10, 25 and 50 from 15, 50, 100 and 200 on; shrinking
// takes the step that grows the size below, so the boundary sizes step up by
// the larger amount and down by the smaller one.
int brush_size_after(int size, int steps, int minimum, int maximum);
