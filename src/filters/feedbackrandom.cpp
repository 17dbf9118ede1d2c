#include "feedbackrandom.h"

void FeedbackRandom::seed(unsigned int seedValue)
{
    // As the C library does it, in signed 32-bit words: a seed from 2^31 on
    // starts the congruential sequence from a negative number.
    qint32 word = qint32(seedValue == 0 ? 1 : seedValue);
    state[0] = quint32(word);
    for (int i = 1; i < degree; ++i) {
        // word = 16807 * word mod (2^31 - 1), without overflow.
        const qint32 high = word / 127773;
        const qint32 low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0)
            word += 2147483647;
        state[i] = quint32(word);
    }
    front = separation;
    rear = 0;
    for (int i = 0; i < 10 * degree; ++i)
        next();
}
