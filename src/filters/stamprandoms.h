#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

// The random numbers of some stamps, two per stamp in stamp order: drawn by
// one thread while others take those drawn so far, or all drawn before.
class StampRandoms
{
public:
    // `count` numbers drawn before, from `numbers` on.
    StampRandoms(const int* numbers, qint64 count);
    // `count` numbers for draw() to take from `next`, kept in `storage`.
    StampRandoms(std::vector<int>& storage, qint64 count, std::function<int()> next);

    bool isDrawn() const { return ready.load(std::memory_order_acquire) == count; }
    // Draws them all, in order; on one thread only.
    void draw();
    // The numbers, once the first `end` have been drawn: waits for them.
    const int* upTo(qint64 end) const;

private:
    const int* numbers = nullptr;
    int* drawing = nullptr;
    const qint64 count;
    std::atomic<qint64> ready {0};
    std::function<int()> next;
};
