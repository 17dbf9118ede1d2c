#pragma once

#include <QtGlobal>

// The C library's rand() as a generator of its own: glibc's additive feedback
// generator of degree 31 and separation 3, seeded by the 16807 congruential
// generator with the first 310 numbers thrown away. After seed(s) it gives
// exactly the numbers rand() gives after srand(s); a new one gives those of a
// program that never called srand(), whose seed is 1. Unlike rand() it takes
// no lock and nothing else in the process draws from it or reseeds it, so it
// must be used by one thread at a time.
class FeedbackRandom
{
public:
    FeedbackRandom() { seed(1); }
    explicit FeedbackRandom(unsigned int seedValue) { seed(seedValue); }

    void seed(unsigned int seedValue);

    // The next number, in [0, RAND_MAX].
    int next()
    {
        const quint32 value = state[front] += state[rear];
        front = front == degree - 1 ? 0 : front + 1;
        rear = rear == degree - 1 ? 0 : rear + 1;
        return int(value >> 1);
    }

private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;

    // A ring of the last `degree` sums: the next is state[front] + state[rear].
    quint32 state[degree];
    int front = 0;
    int rear = 0;
};
