#include "history.h"

#include "defaulthistorybudget.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

namespace {

// Negative: default_history_budget().
qint64 budgetOverride = -1;

qint64 history_bytes(const QList<QImage>& list)
{
    qint64 bytes = 0;
    for (const QImage& snapshot : list)
        bytes += snapshot.sizeInBytes();
    return bytes;
}

// Whether `old`, about to leave the history, can take a copy of `image`
// in place: same geometry and text, and pixels nobody else holds.
bool can_take_copy(const QImage& old, const QImage& image)
{
    return old.size() == image.size() && old.format() == image.format()
        && old.bytesPerLine() == image.bytesPerLine() && old.isDetached() && old.text() == image.text();
}

// `image` copied into the pixel buffer of `spare`, which must pass can_take_copy().
QImage copy_into(QImage&& spare, const QImage& image)
{
    QImage copy = std::move(spare);
    std::memcpy(copy.bits(), image.constBits(), size_t(image.sizeInBytes()));
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    copy.setOffset(image.offset());
    copy.setDevicePixelRatio(image.devicePixelRatio());
    copy.setColorSpace(image.colorSpace());
    return copy;
}

// `image` goes to `to` as a shared copy before the newest snapshot is taken
// off `from`, so that a failure to grow `to` leaves both lists and the image
// as they were; once the snapshot has replaced it, the entry holds its pixels
// alone.
bool swap_newest(QList<QImage>& from, QList<QImage>& to, QImage& image)
{
    if (from.isEmpty())
        return false;
    to.append(image);
    image = from.takeLast();
    return true;
}

} // namespace

void History::setBudget(qint64 bytes)
{
    budgetOverride = bytes;
}

qint64 History::budget()
{
    // Zero is a real budget, not a request for the default: it leaves just the newest step.
    return budgetOverride >= 0 ? budgetOverride : default_history_budget();
}

// Nothing is changed until the one allocation the snapshot may need has
// succeeded, so a refused snapshot leaves the history and the image as they
// were.
bool History::snapshot(QImage& image)
{
    // The snapshot pushes out the whole redo list and, from the front of the
    // undo list, what is beyond maxSnapshots - 1 entries or over the budget.
    const qint64 limit = budget();
    qint64 total = image.sizeInBytes() + history_bytes(undoList);
    qsizetype dropped = 0;
    while (dropped < undoList.size() && (undoList.size() - dropped > maxSnapshots - 1 || total > limit))
        total -= undoList[dropped++].sizeInBytes();

    // A snapshot that leaves the history gives its pixel buffer to the new
    // copy when it can: one copy into memory already mapped instead of a
    // fresh allocation of the image's size.
    QImage* spare = nullptr;
    for (qsizetype i = 0; i < dropped && !spare; ++i)
        if (can_take_copy(undoList[i], image))
            spare = &undoList[i];
    for (qsizetype i = 0; i < redoList.size() && !spare; ++i)
        if (can_take_copy(redoList[i], image))
            spare = &redoList[i];

    QImage copy;
    if (spare) {
        copy = copy_into(std::move(*spare), image);
    } else {
        copy = image.copy();
        if (copy.isNull())
            return false;
    }

    // The redo states go, then the oldest ones; the image's new state, the
    // one about to be edited, follows the copy of its old one.
    savedLast = std::min(savedLast, current());
    undoList.remove(0, dropped);
    redoList.clear();
    savedFirst = std::max<qsizetype>(savedFirst - dropped, 0);
    savedLast -= dropped;
    if (image.isDetached()) {
        undoList.append(std::move(copy));
    } else {
        undoList.append(image);
        image = std::move(copy);
    }
    return true;
}

void History::markSaved(bool previousToo)
{
    savedLast = current();
    savedFirst = previousToo && !undoList.isEmpty() ? savedLast - 1 : savedLast;
}

void History::forgetSaved()
{
    // An empty run: current() is never negative, so no state lies between 0 and -1.
    savedFirst = 0;
    savedLast = -1;
}

bool History::isAtSaved() const
{
    return savedFirst <= current() && current() <= savedLast;
}

bool History::undo(QImage& image)
{
    return swap_newest(undoList, redoList, image);
}

bool History::redo(QImage& image)
{
    return swap_newest(redoList, undoList, image);
}
