#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <map>
#include <vector>

// Pixel memory that outlives the edits using it: the tiles of the undo
// history and whole picture buffers (working images of filters, whole steps
// of the history). What a dropped step or a finished filter gives back stays
// mapped for the next taker, so a session does not pay page faults on every
// command; release() gives free memory back to the system (a closing document
// calls it). Memory comes from the system in mappings advised for huge pages,
// which fault in far faster than small pages. A taker that will soon ask again
// can have one spare picture buffer mapped and faulted in on worker threads,
// so that the next take of that size finds memory ready. One pool serves the
// process; every call is thread-safe.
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

    // Whether a take that finds no free buffer of its size should have a
    // spare of that size prepared for the next taker (one that will ask again
    // soon, such as a history still filling).
    enum class Spare { None, Prepare };

    // A detached image of `size` in `format`, pixels undefined, on a pool
    // buffer that comes back here when the last copy of the image goes;
    // null when the memory cannot be had. A spare of the size, ready or in
    // preparation, serves when no other free buffer does.
    QImage takeImage(const QSize& size, QImage::Format format, Spare spare = Spare::None);

    // Returns free memory to the system until at most `keepBytes` stay free;
    // the spare goes first. release() with nothing to keep first waits for a
    // spare in preparation, so that afterwards nothing stays mapped.
    void release(qint64 keepBytes = 0);

    // Free memory kept mapped, and all memory mapped, in bytes.
    qint64 freeBytes() const;
    qint64 mappedBytes() const;

private:
    MemoryPool();
    static void imageCleanup(void* block);
    // Joins the preparing threads when the application ends, so that none
    // outlives it (the pool itself is never destroyed).
    static void joinPreparers();
    void giveBlock(uchar* block);
    // Frees the spare, free image blocks, then empty slabs, while more than `keepBytes` are free.
    void releaseLocked(qint64 keepBytes);
    // Starts preparing a spare of `bytes` unless one is in preparation.
    void prepareSpareLocked(size_t bytes);
    // The worker's part: maps and faults in the spare, then files it.
    void prepareSpare(size_t bytes);
    void unmapBlockLocked(uchar* block, size_t bytes);

    mutable QMutex mutex;
    // Each 2 MB mapping cut into tiles, by base address: the tiles handed out.
    QHash<quintptr, int> slabs;
    std::vector<uchar*> freeTiles;
    QHash<uchar*, size_t> blockSizes;          // every image block mapped
    std::multimap<size_t, uchar*> freeBlocks;  // by mapped size
    // The spare (free, outside freeBlocks), and the size of the one in
    // preparation (0: none); `prepared` signals the end of a preparation.
    uchar* spareBlock = nullptr;
    size_t spareBytes = 0;
    size_t preparingBytes = 0;
    QWaitCondition prepared;
    QThreadPool preparer;
    qint64 mapped = 0;
    qint64 freeTotal = 0;
};
