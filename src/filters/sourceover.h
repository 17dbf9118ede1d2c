#pragma once

#include <QtGlobal>

// Draws `count` premultiplied ARGB pixels of `source` over those of `target`
// with source-over, rounding exactly as QPainter does on
// Format_ARGB32_Premultiplied, so that work done by hand gives the pixels a
// painter would.
void source_over(const quint32* source, quint32* target, int count);
