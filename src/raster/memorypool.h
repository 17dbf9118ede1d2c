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
// calls it). A taker that will soon ask again can have one spare picture
// buffer mapped and faulted in on worker threads, at the lowest scheduling
// priority, so that the next take of that size finds memory ready without
// the pages being mapped on the taker's path. One pool serves the process;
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
    // null when the memory cannot be had. A spare of the size, ready or in
    // preparation, serves when no other free buffer does.
    QImage takeImage(const QSize& size, QImage::Format format);
    // Has a spare of `size` in `format` prepared for a taker that will soon
    // ask for one, unless a free buffer of its size is ready or on its way.
    void prepareSpare(const QSize& size, QImage::Format format);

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
    // A spare being faulted in: its block, its parts still being faulted in,
    // and whether a taker took it meanwhile.
    struct Preparation
    {
        uchar* block;
        size_t bytes;
        int chunksLeft;
        bool taken;
    };
    // The spare of `bytes` being faulted in and not taken yet, if any.
    Preparation* spareInPreparationLocked(size_t bytes);
    // A worker has faulted in its part of `block`: the last part files the
    // block as the spare, unless a taker took it meanwhile.
    void chunkPrepared(uchar* block);
    void unmapBlockLocked(uchar* block, size_t bytes);

    mutable QMutex mutex;
    // Each 2 MB mapping cut into tiles, by base address: the tiles handed out.
    QHash<quintptr, int> slabs;
    std::vector<uchar*> freeTiles;
    QHash<uchar*, size_t> blockSizes;          // every image block mapped
    std::multimap<size_t, uchar*> freeBlocks;  // by mapped size
    // The spare (free, outside freeBlocks), and the spares being faulted in
    // (mapped, not free; a taker may have taken one already). `prepared`
    // signals the end of a preparation.
    uchar* spareBlock = nullptr;
    size_t spareBytes = 0;
    std::vector<Preparation> preparations;
    QWaitCondition prepared;
    QThreadPool preparer;
    qint64 mapped = 0;
    qint64 freeTotal = 0;
};
