#include "memorypool.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>

#include <algorithm>
#include <unordered_set>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The unit of every mapping: one huge page.
constexpr size_t slabBytes = size_t(2) << 20;

// Threads that fault in a spare together.
constexpr int preparerThreads = 4;

// Picture buffers end at a page, not at a huge page: the last part of one
// is backed by small pages rather than by memory nobody uses.
size_t round_to_pages(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// `bytes` (a multiple of the page size) of fresh memory starting at a
// multiple of slabBytes, so that the kernel can back it with huge pages; null
// when it cannot be had.
uchar* map_aligned(size_t bytes)
{
    void* mapping = mmap(nullptr, bytes + slabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<uchar*>(mapping);
    auto* aligned = reinterpret_cast<uchar*>((quintptr(start) + slabBytes - 1) & ~quintptr(slabBytes - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    const size_t tail = size_t(start + bytes + slabBytes - (aligned + bytes));
    if (tail > 0)
        munmap(aligned + bytes, tail);
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

// Writes one byte of every page of `block`, so that the kernel maps them all
// now rather than at the first use.
void fault_in(uchar* block, size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    volatile uchar* pixels = block;
    for (size_t offset = 0; offset < bytes; offset += page)
        pixels[offset] = 0;
}

quintptr slab_of(const uchar* tile)
{
    return quintptr(tile) & ~quintptr(slabBytes - 1);
}

} // namespace

MemoryPool& MemoryPool::instance()
{
    // Never destroyed: images on pool buffers may outlive every static object.
    static MemoryPool* pool = new MemoryPool;
    return *pool;
}

MemoryPool::MemoryPool()
{
    preparer.setMaxThreadCount(preparerThreads);
    qAddPostRoutine(&MemoryPool::joinPreparers);
}

void MemoryPool::joinPreparers()
{
    instance().preparer.waitForDone();
}

uchar* MemoryPool::takeTile()
{
    QMutexLocker locker(&mutex);
    if (freeTiles.empty()) {
        uchar* slab = map_aligned(slabBytes);
        if (!slab)
            return nullptr;
        slabs.insert(quintptr(slab), 0);
        for (size_t offset = slabBytes; offset >= size_t(tileBytes); offset -= size_t(tileBytes))
            freeTiles.push_back(slab + offset - size_t(tileBytes));
        mapped += qint64(slabBytes);
        freeTotal += qint64(slabBytes);
    }
    uchar* tile = freeTiles.back();
    freeTiles.pop_back();
    ++slabs[slab_of(tile)];
    freeTotal -= tileBytes;
    return tile;
}

void MemoryPool::giveTile(uchar* tile)
{
    QMutexLocker locker(&mutex);
    freeTiles.push_back(tile);
    --slabs[slab_of(tile)];
    freeTotal += tileBytes;
}

QImage MemoryPool::takeImage(const QSize& size, QImage::Format format, Spare spare)
{
    if (size.isEmpty())
        return QImage();
    const qsizetype depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = round_to_pages(size_t(bytesPerLine) * size_t(size.height()));
    uchar* block = nullptr;
    {
        QMutexLocker locker(&mutex);
        const auto found = freeBlocks.find(bytes);
        if (found != freeBlocks.end()) {
            block = found->second;
            freeBlocks.erase(found);
            freeTotal -= qint64(bytes);
        } else {
            while (preparingBytes == bytes)
                prepared.wait(&mutex);
            if (spareBlock && spareBytes == bytes) {
                block = spareBlock;
                spareBlock = nullptr;
                freeTotal -= qint64(bytes);
            } else {
                block = map_aligned(bytes);
                if (!block)
                    return QImage();
                blockSizes.insert(block, bytes);
                mapped += qint64(bytes);
            }
            if (spare == Spare::Prepare)
                prepareSpareLocked(bytes);
        }
    }
    QImage image(block, size.width(), size.height(), bytesPerLine, format, imageCleanup, block);
    if (image.isNull())
        giveBlock(block);
    return image;
}

void MemoryPool::imageCleanup(void* block)
{
    instance().giveBlock(static_cast<uchar*>(block));
}

void MemoryPool::giveBlock(uchar* block)
{
    QMutexLocker locker(&mutex);
    const size_t bytes = blockSizes.value(block);
    freeBlocks.emplace(bytes, block);
    freeTotal += qint64(bytes);
}

void MemoryPool::prepareSpareLocked(size_t bytes)
{
    if (preparingBytes > 0)
        return;
    if (spareBlock) {
        unmapBlockLocked(spareBlock, spareBytes);
        spareBlock = nullptr;
    }
    preparingBytes = bytes;
    preparer.start([this, bytes] { prepareSpare(bytes); });
}

void MemoryPool::prepareSpare(size_t bytes)
{
    uchar* block = map_aligned(bytes);
    if (block) {
        // The kernel clears each page as it faults in, which is faster from
        // several threads: the spare should be ready before the next taker asks.
        const size_t slabs = (bytes + slabBytes - 1) / slabBytes;
        const size_t chunk = (slabs + preparerThreads - 1) / preparerThreads * slabBytes;
        QSemaphore done;
        int helpers = 0;
        for (size_t begin = chunk; begin < bytes; begin += chunk, ++helpers)
            preparer.start([block, begin, end = std::min(begin + chunk, bytes), &done] {
                fault_in(block + begin, end - begin);
                done.release();
            });
        fault_in(block, std::min(chunk, bytes));
        done.acquire(helpers);
    }
    QMutexLocker locker(&mutex);
    preparingBytes = 0;
    if (block) {
        spareBlock = block;
        spareBytes = bytes;
        blockSizes.insert(block, bytes);
        mapped += qint64(bytes);
        freeTotal += qint64(bytes);
    }
    prepared.wakeAll();
}

void MemoryPool::unmapBlockLocked(uchar* block, size_t bytes)
{
    munmap(block, bytes);
    blockSizes.remove(block);
    mapped -= qint64(bytes);
    freeTotal -= qint64(bytes);
}

void MemoryPool::release(qint64 keepBytes)
{
    QMutexLocker locker(&mutex);
    if (keepBytes == 0)
        while (preparingBytes > 0)
            prepared.wait(&mutex);
    releaseLocked(keepBytes);
}

void MemoryPool::releaseLocked(qint64 keepBytes)
{
    if (spareBlock && freeTotal > keepBytes) {
        unmapBlockLocked(spareBlock, spareBytes);
        spareBlock = nullptr;
    }
    while (freeTotal > keepBytes && !freeBlocks.empty()) {
        const auto largest = std::prev(freeBlocks.end());
        unmapBlockLocked(largest->second, largest->first);
        freeBlocks.erase(largest);
    }
    std::unordered_set<quintptr> unmapped;
    for (auto slab = slabs.begin(); slab != slabs.end() && freeTotal > keepBytes;) {
        if (slab.value() > 0) {
            ++slab;
            continue;
        }
        munmap(reinterpret_cast<void*>(slab.key()), slabBytes);
        unmapped.insert(slab.key());
        mapped -= qint64(slabBytes);
        freeTotal -= qint64(slabBytes);
        slab = slabs.erase(slab);
    }
    if (!unmapped.empty())
        freeTiles.erase(std::remove_if(freeTiles.begin(), freeTiles.end(),
                                       [&](const uchar* tile) { return unmapped.count(slab_of(tile)) > 0; }),
                        freeTiles.end());
}

qint64 MemoryPool::freeBytes() const
{
    QMutexLocker locker(&mutex);
    return freeTotal;
}

qint64 MemoryPool::mappedBytes() const
{
    QMutexLocker locker(&mutex);
    return mapped;
}
