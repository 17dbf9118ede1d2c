#pragma once

#include <QImage>
#include <QList>

// The undo and redo lists of one canvas. A snapshot is a whole copy of the
// image as it was before an edit (pixels, resolution, offset, colour space and
// text); undo and redo swap the canvas's image with the newest entry of one
// list, putting the current image on the other.
//
// Limits: at most maxSnapshots entries in each list, and no more bytes in the
// undo list than budget(), except that the newest snapshot is always kept.
// Nothing here allocates pixels but snapshot(), and a snapshot that cannot
// have its memory changes nothing.
class History
{
public:
    // Snapshots kept in each list.
    static constexpr int maxSnapshots = 20;

    // Pushes a copy of `image` on the undo list, clears the redo list and drops
    // the oldest snapshots beyond the limits. When `image` shares its pixels
    // with another holder the list keeps those and `image` becomes the copy,
    // so that painting into it has nothing left to detach. Returns false, and
    // changes neither the lists nor `image`, when the copy's memory cannot be had.
    bool snapshot(QImage& image);
    // Swap `image` with the newest undo (redo) snapshot; false, and nothing
    // changed, when that list is empty. They need no pixel memory.
    bool undo(QImage& image);
    bool redo(QImage& image);
    int undoCount() const { return int(undoList.size()); }
    int redoCount() const { return int(redoList.size()); }

    // The byte budget of every history; negative restores the default,
    // default_history_budget().
    static void setBudget(qint64 bytes);
    static qint64 budget();

private:
    QList<QImage> undoList;
    QList<QImage> redoList;
};
