#include "memorypool.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <unordered_set>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The tiles' unit of mapping, and the alignment of every mapping.
constexpr size_t slabBytes = size_t(2) << 20;

// Threads that fault in a spare together.
constexpr int preparerThreads = 4;

// Picture buffers end at a page: nothing is mapped that nobody uses.
size_t round_to_pages(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// `bytes` (a multiple of the page size) of fresh memory starting at a
// multiple of slabBytes, so that a tile's slab is found from its address;
// null when it cannot be had. Backed by small pages: a fresh huge page can
// cost its fault a synchronous compaction of memory or, in a virtual machine,
// the host's backing of a whole huge page at once, while small pages fault in
// at a steady cost that the spare takes off the edit's path.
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
    return aligned;
}

// Whether the kernel can map pages writable without writing to them, so that
// a spare can be handed out while its pages are still being mapped.
bool can_populate()
{
    static const bool supported = [] {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED)
            return false;
        const bool ok = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
        munmap(probe, page);
        return ok;
    }();
    return supported;
}

// Maps every page of `block` now rather than at the first use: without a
// write where the kernel can, else by writing one byte of every page.
void fault_in(uchar* block, size_t bytes)
{
    if (can_populate()) {
        madvise(block, bytes, MADV_POPULATE_WRITE);
        return;
    }
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    volatile uchar* pixels = block;
    for (size_t offset = 0; offset < bytes; offset += page)
        pixels[offset] = 0;
}

// The preparing threads take the CPU only when nothing else wants it: the
// spare is for the next edit, never at the cost of the current one.
void yield_to_others()
{
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
}

qsizetype bytes_per_line(const QSize& size, QImage::Format format)
{
    const qsizetype depth = QImage::toPixelFormat(format).bitsPerPixel();
    return (qsizetype(size.width()) * depth + 31) / 32 * 4;
}

size_t block_bytes(const QSize& size, QImage::Format format)
{
    return round_to_pages(size_t(bytes_per_line(size, format)) * size_t(size.height()));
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

QImage MemoryPool::takeImage(const QSize& size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    const qsizetype bytesPerLine = bytes_per_line(size, format);
    const size_t bytes = block_bytes(size, format);
    uchar* block = nullptr;
    {
        QMutexLocker locker(&mutex);
        const auto found = freeBlocks.find(bytes);
        if (found != freeBlocks.end()) {
            block = found->second;
            freeBlocks.erase(found);
            freeTotal -= qint64(bytes);
        } else {
            // A spare still being faulted in serves at once where the kernel
            // maps pages without writing to them; else it is waited for.
            if (!can_populate())
                while (spareInPreparationLocked(bytes))
                    prepared.wait(&mutex);
            Preparation* preparation = spareInPreparationLocked(bytes);
            if (spareBlock && spareBytes == bytes) {
                block = spareBlock;
                spareBlock = nullptr;
                freeTotal -= qint64(bytes);
            } else if (preparation) {
                block = preparation->block;
                preparation->taken = true;
            } else {
                block = map_aligned(bytes);
                if (!block)
                    return QImage();
                blockSizes.insert(block, bytes);
                mapped += qint64(bytes);
            }
        }
    }
    QImage image(block, size.width(), size.height(), bytesPerLine, format, imageCleanup, block);
    if (image.isNull())
        giveBlock(block);
    return image;
}

void MemoryPool::prepareSpare(const QSize& size, QImage::Format format)
{
    if (size.isEmpty())
        return;
    const size_t bytes = block_bytes(size, format);
    QMutexLocker locker(&mutex);
    if ((spareBlock && spareBytes == bytes) || freeBlocks.count(bytes) > 0 || spareInPreparationLocked(bytes))
        return;
    uchar* block = map_aligned(bytes);
    if (!block)
        return;
    blockSizes.insert(block, bytes);
    mapped += qint64(bytes);
    // The kernel clears each page as it maps it, which is faster from several
    // threads: the spare should be ready before the next taker asks.
    const size_t slabs = (bytes + slabBytes - 1) / slabBytes;
    const size_t chunk = (slabs + preparerThreads - 1) / preparerThreads * slabBytes;
    const int chunks = int((bytes + chunk - 1) / chunk);
    preparations.push_back({block, bytes, chunks, false});
    for (size_t begin = 0; begin < bytes; begin += chunk)
        preparer.start([this, block, begin, end = std::min(begin + chunk, bytes)] {
            yield_to_others();
            fault_in(block + begin, end - begin);
            chunkPrepared(block);
        });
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

MemoryPool::Preparation* MemoryPool::spareInPreparationLocked(size_t bytes)
{
    for (Preparation& preparation : preparations)
        if (preparation.bytes == bytes && !preparation.taken)
            return &preparation;
    return nullptr;
}

void MemoryPool::chunkPrepared(uchar* block)
{
    QMutexLocker locker(&mutex);
    const auto preparation = std::find_if(preparations.begin(), preparations.end(),
                                          [&](const Preparation& p) { return p.block == block; });
    if (--preparation->chunksLeft > 0)
        return;
    if (!preparation->taken) {
        if (spareBlock)
            unmapBlockLocked(spareBlock, spareBytes);
        spareBlock = block;
        spareBytes = preparation->bytes;
        freeTotal += qint64(spareBytes);
    }
    preparations.erase(preparation);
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
        while (!preparations.empty())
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
