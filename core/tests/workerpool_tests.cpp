// The ordered work of the worker pool: units delivered in order whatever
// the threads, the calling thread preparing and delivering, a refused
// delivery ending the run, an exception coming back to the caller.
#include "core/xWorkerPool.h"
#include "core/xEventPump.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(WorkerPool, UnitsAreDeliveredInOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {1, 2, 8}) {
        for (int ahead : {1, 3, 32}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << ahead << " ahead");
            const std::int64_t units = 500;
            std::vector<std::int64_t> slot(static_cast<std::size_t>(ahead), -1);
            std::vector<std::int64_t> prepared, delivered;
            std::atomic<bool> offCaller{false}, wrongWorker{false};
            const bool ok = kst::RunOrdered(
                units, threads, ahead,
                [&](std::int64_t u) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    prepared.push_back(u);
                    slot[static_cast<std::size_t>(u % ahead)] = u;
                },
                [&](std::int64_t u, int worker) {
                    if (worker < 0 || worker >= std::max(threads, 1)) wrongWorker = true;
                    if (threads > 1 && std::this_thread::get_id() != caller) offCaller = true;
                    // Uneven work, so that units finish out of order.
                    volatile double x = 0;
                    for (int k = 0; k < (u % 7) * 2000; ++k) x = x + k;
                    slot[static_cast<std::size_t>(u % ahead)] = u * 10;
                },
                [&](std::int64_t u) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(slot[static_cast<std::size_t>(u % ahead)], u * 10);
                    delivered.push_back(u);
                    return true;
                });
            EXPECT_TRUE(ok);
            ASSERT_EQ(delivered.size(), static_cast<std::size_t>(units));
            for (std::int64_t u = 0; u < units; ++u) {
                EXPECT_EQ(prepared[static_cast<std::size_t>(u)], u);
                EXPECT_EQ(delivered[static_cast<std::size_t>(u)], u);
            }
            EXPECT_FALSE(wrongWorker);
            EXPECT_EQ(offCaller.load(), threads > 1);
        }
    }
}

// When the calling thread shares the computing, it computes as the last
// worker and only it does; no worker index is used by two threads at once;
// the units still arrive in order, and an exception of a unit the calling
// thread computes reaches it like a worker's.
TEST(WorkerPool, TheCallingThreadComputesAsTheLastWorkerWhenItShares) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {2, 8}) {
        for (int ahead : {1, 3, 32}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << ahead << " ahead");
            const std::int64_t units = 500;
            std::vector<std::int64_t> slot(static_cast<std::size_t>(ahead), -1);
            std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
            std::atomic<bool> wrongThread{false}, twoAtOnce{false};
            std::vector<std::int64_t> delivered;
            const bool ok = kst::RunOrdered(
                units, threads, ahead, [&](std::int64_t u) { slot[static_cast<std::size_t>(u % ahead)] = u; },
                [&](std::int64_t u, int worker) {
                    if (worker < 0 || worker >= threads ||
                        (worker == threads - 1) != (std::this_thread::get_id() == caller)) {
                        wrongThread = true;
                        return;
                    }
                    if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0) twoAtOnce = true;
                    volatile double x = 0;
                    for (int k = 0; k < (u % 7) * 2000; ++k) x = x + k;
                    slot[static_cast<std::size_t>(u % ahead)] = u * 10;
                    busy[static_cast<std::size_t>(worker)].fetch_sub(1);
                },
                [&](std::int64_t u) {
                    EXPECT_EQ(slot[static_cast<std::size_t>(u % ahead)], u * 10);
                    delivered.push_back(u);
                    return true;
                },
                true);
            EXPECT_TRUE(ok);
            ASSERT_EQ(delivered.size(), static_cast<std::size_t>(units));
            for (std::int64_t u = 0; u < units; ++u) EXPECT_EQ(delivered[static_cast<std::size_t>(u)], u);
            EXPECT_FALSE(wrongThread);
            EXPECT_FALSE(twoAtOnce);
        }
        std::int64_t lastDelivered = -1;
        EXPECT_THROW(kst::RunOrdered(
                         100, threads, 64, [](std::int64_t) {},
                         [](std::int64_t u, int) {
                             if (u >= 37) throw std::runtime_error("unit 37 on");
                         },
                         [&](std::int64_t u) {
                             lastDelivered = u;
                             return true;
                         },
                         true),
                     std::runtime_error);
        EXPECT_LT(lastDelivered, 37);
    }
}

// A line is cut into whole units while much of it is left and ever smaller
// ones towards its end, covering every record once.
TEST(WorkerPool, ALineIsCutIntoUnitsThatShrinkTowardsItsEnd) {
    struct Case {
        std::int32_t records;
        int threads;
        std::int32_t most, least;
    };
    for (const Case& c : {Case{2000, 8, 32, 4}, Case{2000, 1, 32, 4}, Case{100000, 8, 64, 4}, Case{33, 8, 64, 4},
                          Case{5, 8, 32, 4}, Case{1, 2, 32, 4}, Case{0, 8, 32, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.records << " records, " << c.threads << " threads");
        const std::vector<std::int32_t> starts = kst::CutLineIntoUnits(c.records, c.threads, c.most, c.least);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0);
        EXPECT_EQ(starts.back(), c.records);
        for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
            const std::int32_t size = starts[n + 1] - starts[n];
            EXPECT_GE(size, 1);
            EXPECT_LE(size, c.most);
            if (n + 2 < starts.size()) {
                EXPECT_GE(size, c.least);
                EXPECT_GE(size, starts[n + 2] - starts[n + 1]);   // never growing
            }
        }
        if (c.records >= 4 * c.threads * c.most) {
            EXPECT_EQ(starts[1] - starts[0], c.most);
            EXPECT_LE(starts.back() - starts[starts.size() - 2], c.least);
        }
    }
}

TEST(WorkerPool, ARefusedDeliveryEndsTheRun) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::int64_t lastPrepared = -1, lastDelivered = -1;
        const bool ok = kst::RunOrdered(
            1000, threads, 8, [&](std::int64_t u) { lastPrepared = u; }, [](std::int64_t, int) {},
            [&](std::int64_t u) {
                lastDelivered = u;
                return u < 20;
            });
        EXPECT_FALSE(ok);
        EXPECT_EQ(lastDelivered, 20);
        EXPECT_LE(lastPrepared, 20 + 8);
    }
}

TEST(WorkerPool, AnExceptionOfAWorkerReachesTheCaller) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::int64_t lastDelivered = -1;
        EXPECT_THROW(kst::RunOrdered(
                         100, threads, 4, [](std::int64_t) {},
                         [](std::int64_t u, int) {
                             if (u == 37) throw std::runtime_error("unit 37");
                         },
                         [&](std::int64_t u) {
                             lastDelivered = u;
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_LT(lastDelivered, 37);
    }
}

// An exception of the calling thread's own part (preparing or delivering a
// unit) ends the workers too and reaches the caller.
TEST(WorkerPool, AnExceptionOfTheCallingThreadEndsTheWorkers) {
    for (int threads : {1, 4}) {
        for (bool inPrepare : {true, false}) {
            SCOPED_TRACE(threads * 10 + inPrepare);
            EXPECT_THROW(kst::RunOrdered(
                             100, threads, 4,
                             [&](std::int64_t u) {
                                 if (inPrepare && u == 9) throw std::runtime_error("prepare 9");
                             },
                             [](std::int64_t, int) {},
                             [&](std::int64_t u) {
                                 if (!inPrepare && u == 9) throw std::runtime_error("deliver 9");
                                 return true;
                             }),
                         std::runtime_error);
        }
    }
}

// A run kept over several calls: units prepared in one call and taken in
// the next come in order with what was computed for them; ending the run
// with units prepared and not taken waits for the ones being computed and
// computes no unit twice; the threads serve the next run.
TEST(WorkerPool, ARunKeptBetweenCallsTakesInOrderAndEndsWithUnitsUnderWay) {
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        constexpr int kAhead = 6;
        std::vector<std::int64_t> slot(kAhead, -1), result(kAhead, -1);
        std::atomic<int> computing{0}, computed{0};
        std::vector<std::atomic<int>> times(40);
        {
            kst::OrderedRun run(threads, kAhead, [&](std::int64_t u, int worker) {
                EXPECT_GE(worker, 0);
                EXPECT_LT(worker, threads);
                ++computing;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                result[static_cast<std::size_t>(u % kAhead)] = slot[static_cast<std::size_t>(u % kAhead)] * 3;
                ++times[static_cast<std::size_t>(u)];
                ++computed;
            }, true);
            EXPECT_EQ(run.Threads(), threads);
            // Calls of four units each, each preparing as far ahead as the
            // slots allow before taking its own.
            std::int64_t taken = 0;
            for (int call = 0; call < 5; ++call)
                for (int k = 0; k < 4; ++k) {
                    while (run.Prepared() < 40 && run.MayPrepare()) {
                        slot[static_cast<std::size_t>(run.Prepared() % kAhead)] = run.Prepared() + 100;
                        run.Publish();
                    }
                    EXPECT_EQ(run.Next(), taken);
                    run.Take();
                    EXPECT_EQ(result[static_cast<std::size_t>(taken % kAhead)], (taken + 100) * 3);
                    ++taken;
                }
            EXPECT_EQ(run.Prepared(), taken - 1 + kAhead);
        }
        // Every unit started was finished before the run's end returned.
        EXPECT_EQ(computing.load(), computed.load());
        EXPECT_GE(computed.load(), 20);
        for (auto& t : times) EXPECT_LE(t.load(), 1);
        // The threads take the next run.
        std::vector<std::int64_t> order;
        EXPECT_TRUE(kst::RunOrdered(
            16, threads, 4, [](std::int64_t) {}, [](std::int64_t, int) {},
            [&](std::int64_t u) {
                order.push_back(u);
                return true;
            }, true));
        EXPECT_EQ(order.size(), 16u);
    }
}

// Units handed over while every worker sleeps, one at a time and in bursts,
// are all computed by the workers alone (the calling thread does not share
// the computing, so a wake-up lost on its way from worker to worker would
// leave the run waiting): each once, taken in order, and a burst is spread
// over the sleeping workers rather than left to the one woken first.
TEST(WorkerPool, UnitsHandedToSleepingWorkersWakeThemOneAfterAnother) {
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        constexpr int kAhead = 16;
        std::vector<std::atomic<int>> times(200), byWorker(200);
        std::vector<std::pair<std::int64_t, std::int64_t>> bursts;
        {
            kst::OrderedRun run(threads, kAhead, [&](std::int64_t u, int worker) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                ++times[static_cast<std::size_t>(u)];
                byWorker[static_cast<std::size_t>(u)] = worker;
            }, false);
            std::int64_t taken = 0;
            for (int burst = 0; run.Prepared() < 200; ++burst) {
                // Long enough apart that the workers have gone to sleep.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const std::int64_t first = run.Prepared();
                for (int k = 0; k < (burst % 2 == 0 ? 1 : kAhead) && run.Prepared() < 200 && run.MayPrepare(); ++k)
                    run.Publish();
                bursts.emplace_back(first, run.Prepared());
                while (taken < run.Prepared()) {
                    EXPECT_EQ(run.Next(), taken);
                    run.Take();
                    ++taken;
                }
            }
            EXPECT_EQ(taken, 200);
        }
        for (auto& t : times) EXPECT_EQ(t.load(), 1);
        // Some burst was computed by more than the one worker its first
        // unit woke.
        bool spread = false;
        for (auto [from, to] : bursts)
            for (std::int64_t u = from + 1; u < to; ++u)
                spread = spread || byWorker[static_cast<std::size_t>(u)] != byWorker[static_cast<std::size_t>(from)];
        EXPECT_TRUE(spread);
    }
}

// The worker threads are kept from run to run; runs made at the same time
// from two threads, many runs in a row, and a run in a forked child (which
// has none of its parent's threads) all deliver every unit in order.
TEST(WorkerPool, RunsInARowAtOnceAndInAForkedChildDeliverInOrder) {
    auto run = [](int threads) {
        std::vector<std::int64_t> seen;
        std::vector<std::int64_t> value(64, -1);
        kst::RunOrdered(
            64, threads, 8, [](std::int64_t) {}, [&](std::int64_t u, int) { value[static_cast<std::size_t>(u)] = u * u; },
            [&](std::int64_t u) {
                seen.push_back(value[static_cast<std::size_t>(u)]);
                return true;
            });
        for (std::size_t u = 0; u < seen.size(); ++u)
            if (seen[u] != static_cast<std::int64_t>(u * u)) return false;
        return seen.size() == 64;
    };
    for (int k = 0; k < 50; ++k) ASSERT_TRUE(run(1 + k % 8)) << k;
    bool other = false;
    std::thread second([&] {
        other = true;
        for (int k = 0; k < 20; ++k) other = other && run(4);
    });
    bool mine = true;
    for (int k = 0; k < 20; ++k) mine = mine && run(3);
    second.join();
    EXPECT_TRUE(mine);
    EXPECT_TRUE(other);
#if !defined(__SANITIZE_THREAD__)   // ThreadSanitizer cannot start threads after such a fork
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        _exit(run(4) && run(8) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

// The toolkit's events run only on the thread that installed the pump: a
// worker that pumps runs none.
TEST(WorkerPool, OnlyTheCallingThreadRunsEvents) {
    static std::atomic<int> onCaller{0}, elsewhere{0};
    static std::thread::id caller;
    caller = std::this_thread::get_id();
    onCaller = 0;
    elsewhere = 0;
    kst::EventPump previous = kst::SetEventPump([](bool) {
        if (std::this_thread::get_id() == caller)
            ++onCaller;
        else
            ++elsewhere;
    });
    kst::RunOrdered(
        50, 4, 8, [](std::int64_t) { kst::PumpEvents(); }, [](std::int64_t, int) { kst::PumpEvents(); },
        [](std::int64_t) {
            kst::PumpEvents();
            return true;
        });
    kst::SetEventPump(previous);
    EXPECT_EQ(onCaller.load(), 100);
    EXPECT_EQ(elsewhere.load(), 0);
}
