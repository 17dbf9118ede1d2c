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
//
// States: the undo snapshots, oldest first, then the image, then the redo
// snapshots, newest redo first; undo and redo move the image one state back or
// forward. The saved point is the run of states that match the file as last
// opened or saved; a state dropped from the lists takes its part of the run
// with it.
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
    // The image's state is the saved point alone; with `previousToo`, so is
    // the newest undo snapshot (one just taken of the image, nothing changed
    // since).
    void markSaved(bool previousToo = false);
    // No state matches the file.
    void forgetSaved();
    // Whether the image is at the saved point.
    bool isAtSaved() const;
    int redoCount() const { return int(redoList.size()); }

    // The byte budget of every history; negative restores the default,
    // default_history_budget().
    static void setBudget(qint64 bytes);
    static qint64 budget();

private:
    // The image's state index; undo snapshot i is state i.
    qsizetype current() const { return undoList.size(); }

    QList<QImage> undoList;
    QList<QImage> redoList;
    // The saved point, first and last state inclusive; empty when first > last.
    qsizetype savedFirst = 0;
    qsizetype savedLast = -1;
};
