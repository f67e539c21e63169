// The reader library used from many threads at once, its start-up
// included: every thread gets what one thread alone gets.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "gurdo/zmd.h"
#include "gurdo_zmd_testing.h"
#include "zmd_reader_testing.h"

using namespace gurdotest;

// Eight threads read two whole files, a damaged one and a missing one, and each result is compared
// as text with a read made alone afterwards.
TEST(ZmdReaderThreads, ConcurrentReadsOfWholeAndDamagedFiles) {
    const std::string dir = scratchdir("reader_threads");
    std::vector<std::string> paths = {convert(dir, "smooth", cubemqo(30)), convert(dir, "flat", cubemqo(0, true))};
    ASSERT_FALSE(paths[0].empty() || paths[1].empty());
    std::string damaged = readfile(paths[0]);
    damaged[260] ^= 0x10;
    writefile(dir + "/damaged.zmd", damaged);
    paths.push_back(dir + "/damaged.zmd");
    paths.push_back(dir + "/missing.zmd");

    constexpr int threads = 8, rounds = 10;
    // Sized before the threads start: each one appends to its own list, so no lock is needed.
    std::vector<std::vector<std::string>> seen(threads);
    // Holds all threads until the last has arrived, so their first reads overlap. The reads made
    // alone come after the joins, since an earlier one would start the library up ahead of the
    // race.
    std::latch start(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int k = 0; k < rounds * static_cast<int>(paths.size()); ++k) {
                // Threads begin at different files: thread 0 reads 0, 1, 2, 3 and thread 1 reads
                // 1, 2, 3, 0.
                const std::string& path = paths[(k + t) % paths.size()];
                seen[t].push_back(path + "\n" + describe(gurdo::zmd_read(path.c_str())));
            }
        });
    }
    for (std::thread& t : pool) t.join();

    for (size_t p = 0; p < paths.size(); ++p) {
        const std::string alone = paths[p] + "\n" + describe(gurdo::zmd_read(paths[p].c_str()));
        for (int t = 0; t < threads; ++t) {
            for (size_t k = 0; k < seen[t].size(); ++k) {
                // The same sum as in the threads finds which reads were of file p.
                if ((k + t) % paths.size() != p) continue;
                ASSERT_EQ(seen[t][k], alone) << "thread " << t << " read " << k;
            }
        }
    }
}
