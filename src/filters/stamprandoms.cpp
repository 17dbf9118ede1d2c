/*
 * Lets threads read a sequence of numbers while another thread is still drawing it. The atomic
 * `ready` says how many may be read; numbers drawn beforehand start with it full, so upTo()
 * returns at once.
 */
#include "stamprandoms.h"

#include <thread>

StampRandoms::StampRandoms(const int* numbers, qint64 count)
    : numbers(numbers)
    , count(count)
    , ready(count)
{
}

StampRandoms::StampRandoms(std::vector<int>& storage, qint64 count, std::function<int()> next)
    : count(count)
    , next(std::move(next))
{
    // Sized before the pointers are taken; resizing `storage` later could leave them dangling.
    storage.resize(size_t(count));
    numbers = storage.data();
    drawing = storage.data();
}

void StampRandoms::draw()
{
    // Published in batches: the threads waiting for them are woken less often.
    constexpr qint64 batch = 2048;
    for (qint64 i = 0; i < count; ++i) {
        drawing[i] = next();
        if ((i + 1) % batch == 0)
            ready.store(i + 1, std::memory_order_release);
    }
    ready.store(count, std::memory_order_release);
}

const int* StampRandoms::upTo(qint64 end) const
{
    // The acquire pairs with draw()'s release, making the numbers visible along with the count.
    // `end` must not exceed `count`, or the wait never ends.
    while (ready.load(std::memory_order_acquire) < end)
        std::this_thread::yield();
    return numbers;
}
