#pragma once

#include <QBitmap>

// The one-pixel inner outline of the color1 area of `bits`: every selected
// pixel that touches an unselected one (8-neighbourhood) or the border.
// Returns a null bitmap when `bits` is null or no outline pixel exists.
QBitmap find_edges(const QBitmap& bits);
