/*
 * Turns a left drag into moves of the canvas's floating piece. The press records where the pointer
 * and the piece were, and later moves place the piece from those two, so rounding does not build
 * up along the drag. Enter, Escape or the release ends the drag.
 */
#include "movetool.h"

#include "canvas.h"
#include "roundhalfup.h"

#include <cmath>

MoveTool::MoveTool() = default;

MoveTool::~MoveTool() = default;

void MoveTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                               Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton || !canvas->hasFloatingPiece())
        return;
    dragging = true;
    pressPos = imagePos;
    pieceStart = canvas->floatingRect().topLeft();
}

void MoveTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button, Qt::MouseButtons,
                                 Qt::KeyboardModifiers)
{
    if (button == Qt::LeftButton)
        dragging = false;
}

void MoveTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers)
{
    if (!dragging || !(buttons & Qt::LeftButton) || !canvas->hasFloatingPiece())
        return;
    const QPointF travel = imagePos - pressPos;
    const double x = pieceStart.x() + round_half_up(travel.x());
    const double y = pieceStart.y() + round_half_up(travel.y());
    // A pointer far outside any picture cannot push the piece out of int range.
    constexpr double limit = 1 << 29;
    // Written as a negated test so that a NaN in x or y, for which the comparison is false, also
    // leaves the piece where it is.
    if (!(std::abs(x) < limit && std::abs(y) < limit))
        return;
    canvas->moveFloatingPiece(QPoint(int(x), int(y)));
}

void MoveTool::keyPressEvent(int key, const QString&, Qt::KeyboardModifiers)
{
    if (!canvas->hasFloatingPiece())
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The drag ends first, so further moves with the button still held do nothing even if the
        // piece stays afloat.
        dragging = false;
        if (!canvas->fixFloatingPiece() && host)
            host->showLowMemory();
    } else if (key == Qt::Key_Escape) {
        dragging = false;
        canvas->dropFloatingPiece();
    }
}
