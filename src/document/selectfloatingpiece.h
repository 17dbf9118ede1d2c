#pragma once

#include <QSize>

class FloatingPiece;
class Selection;

// The selection that shows where a floating piece lies: `selection` (of the
// picture's size, `imageSize`) becomes the piece's rectangle inside the
// picture, cleared when the piece lies wholly outside it. The caller then
// reports the mask change (Selection::changed() through the canvas).
void select_floating_piece(Selection& selection, const FloatingPiece& piece, const QSize& imageSize);
