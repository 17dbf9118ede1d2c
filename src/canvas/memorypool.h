#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>

#include <map>
#include <vector>

// Pixel memory that outlives the edits using it: the tiles of the undo
// history and whole picture buffers (working images of filters, whole steps
// of the history). What a dropped step or a finished filter gives back stays
// mapped for the next taker, so a session does not pay page faults on every
// command; release() gives free memory back to the system (a closing document
// calls it). Memory comes from the system in mappings advised for huge pages,
// which fault in far faster than small pages. One pool serves the process;
// every call is thread-safe.
class MemoryPool
{
public:
    // Bytes of one tile buffer: 64 x 64 premultiplied ARGB pixels.
    static constexpr qsizetype tileBytes = 64 * 64 * 4;

    static MemoryPool& instance();

    // A tile buffer (contents undefined), or null when the memory cannot be had.
    uchar* takeTile();
    // Gives back a buffer takeTile() returned.
    void giveTile(uchar* tile);

    // A detached image of `size` in `format`, pixels undefined, on a pool
    // buffer that comes back here when the last copy of the image goes;
    // null when the memory cannot be had.
    QImage takeImage(const QSize& size, QImage::Format format);

    // Returns free memory to the system until at most `keepBytes` stay free.
    void release(qint64 keepBytes = 0);

    // Free memory kept mapped, and all memory mapped, in bytes.
    qint64 freeBytes() const;
    qint64 mappedBytes() const;

private:
    MemoryPool() = default;
    static void imageCleanup(void* block);
    void giveBlock(uchar* block);
    // Frees free image blocks, then empty slabs, while more than `keepBytes` are free.
    void releaseLocked(qint64 keepBytes);

    mutable QMutex mutex;
    // Each 2 MB mapping cut into tiles, by base address: the tiles handed out.
    QHash<quintptr, int> slabs;
    std::vector<uchar*> freeTiles;
    QHash<uchar*, size_t> blockSizes;          // every image block mapped
    std::multimap<size_t, uchar*> freeBlocks;  // by mapped size
    qint64 mapped = 0;
    qint64 freeTotal = 0;
};
