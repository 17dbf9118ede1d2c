#pragma once

#include <QColor>
#include <QIcon>

// A 24 x 16 icon filled with `colour`, for a button or a combo box entry that
// stands for that colour.
QIcon swatch_icon(const QColor& colour);
