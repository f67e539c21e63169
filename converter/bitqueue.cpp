/*
 * Sizes the levels of a bitqueue within one array: bound 5000 gives 79, 2 and 1 words, starting at
 * 0, 79 and 81.
 */
#include "converter/bitqueue.h"

void bitqueuereset(bitqueue& queue, uint64_t bound) {
    qxassert(bound <= (uint64_t(1) << 32));
    queue.bound = bound;
    queue.levels = 0;
    uint64_t total = 0, count = bound;
    do {
        count = (count + 63) / 64;
        queue.levelstart[queue.levels++] = total;
        // Bound 0 still gets one word, which bitqueueempty reads.
        total += count == 0 ? 1 : count;
    } while (count > 1);
    queue.words.clear();
    queue.words.resize(total);
}
