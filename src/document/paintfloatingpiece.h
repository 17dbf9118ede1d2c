#pragma once

class FloatingPiece;
class QImage;

// Fixing a floating piece: paints it into `image`, source-over at its
// position; what lies outside the image is dropped. The piece keeps
// floating: the caller saves the undo step first and ends the piece after.
void paint_floating_piece(QImage& image, const FloatingPiece& piece);
