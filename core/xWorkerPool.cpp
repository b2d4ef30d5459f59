#include "core/xWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace kst {

namespace {
std::atomic<int> g_setting{0};

// The worker threads, made once per process and kept between runs: making
// and ending threads for every line costs more than a short line takes on
// a busy machine. A run hands its work to the first `workers` of them and
// waits until each has returned from it. One run at a time uses them; a
// run that finds them busy (or a process forked from the one that made
// them, which has none of them) makes threads of its own.
class Pool {
public:
    static Pool* ForThisProcess() {
        static std::mutex made;
        static Pool* pool = nullptr;
        std::lock_guard<std::mutex> lock(made);
        if (!pool || pool->pid_ != ::getpid()) pool = new Pool();   // a forked child's is left behind
        return pool;
    }
    bool TryTake() { return busy_.try_lock(); }
    void Release() { busy_.unlock(); }
    // Starts work(w) for w = 0..workers-1, one a thread.
    void Start(int workers, const std::function<void(int)>& work) {
        std::lock_guard<std::mutex> lock(m_);
        while (static_cast<int>(threads_.size()) < workers) {
            const int index = static_cast<int>(threads_.size());
            threads_.push_back(new std::thread([this, index] { Loop(index); }));
        }
        work_ = &work;
        workers_ = workers;
        running_ = workers;
        ++generation_;
        toThreads_.notify_all();
    }
    // Returns when every work(w) of the last Start has returned.
    void Wait() {
        std::unique_lock<std::mutex> lock(m_);
        toRun_.wait(lock, [&] { return running_ == 0; });
        work_ = nullptr;
    }

private:
    Pool() : pid_(::getpid()) {}
    void Loop(int index) {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            toThreads_.wait(lock, [&] { return generation_ != seen && index < workers_; });
            seen = generation_;
            const std::function<void(int)>* work = work_;
            lock.unlock();
            (*work)(index);
            lock.lock();
            if (--running_ == 0) toRun_.notify_all();
        }
    }

    const pid_t pid_;
    std::mutex busy_;
    std::mutex m_;
    std::condition_variable toThreads_, toRun_;
    std::vector<std::thread*> threads_;   // never ended: they wait for the next run
    const std::function<void(int)>* work_ = nullptr;
    int workers_ = 0;
    int running_ = 0;
    std::uint64_t generation_ = 0;
};

// A whole number from 1 up, else 0.
int PositiveNumber(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (!end || *end != '\0' || v < 1) return 0;
    return static_cast<int>(std::min<long>(v, 1024));
}
} // namespace

int MachineCores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 1024u));
}

void SetWorkerThreadsSetting(int threads) { g_setting.store(threads > 0 ? std::min(threads, 1024) : 0); }

int GetWorkerThreadsSetting() { return g_setting.load(); }

int WorkerThreads() {
    if (const int env = PositiveNumber(std::getenv("KESTRANE_THREADS")); env > 0) return env;
    if (const int set = g_setting.load(); set > 0) return set;
    return MachineCores();
}

bool RunOrdered(std::int64_t units, int threads, int ahead, const PrepareUnit& prepare, const ComputeUnit& compute,
                const DeliverUnit& deliver, bool callerComputes) {
    if (units <= 0) return true;
    if (threads <= 1) {
        for (std::int64_t u = 0; u < units; ++u) {
            prepare(u);
            compute(u, 0);
            if (!deliver(u)) return false;
        }
        return true;
    }
    ahead = std::max(ahead, 1);
    std::mutex m;
    std::condition_variable toWorkers, toCaller;
    std::int64_t prepared = 0;   // units 0..prepared-1 may be computed
    std::int64_t claimed = 0;    // units handed to a worker
    bool ending = false;
    std::exception_ptr failure;
    // done[u % ahead]: unit u is computed (a slot is reused only after its
    // unit was delivered, as no unit is prepared further ahead).
    std::vector<char> done(static_cast<std::size_t>(ahead), 0);

    // Claims the next prepared unit and computes it as `worker`, the lock
    // held on entry and on return but not while computing; a failure ends
    // the run for every thread.
    auto computeNext = [&](std::unique_lock<std::mutex>& lock, int worker) {
        const std::int64_t u = claimed++;
        lock.unlock();
        bool ok = true;
        try {
            compute(u, worker);
        } catch (...) {
            ok = false;
            lock.lock();
            if (!failure) failure = std::current_exception();
            ending = true;
            lock.unlock();
            toWorkers.notify_all();
        }
        lock.lock();
        if (ok) done[static_cast<std::size_t>(u % ahead)] = 1;
    };

    auto work = [&](int worker) {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            toWorkers.wait(lock, [&] { return ending || claimed < prepared; });
            if (ending) return;
            computeNext(lock, worker);
            toCaller.notify_one();
        }
    };

    // The calling thread computes as the last worker when it shares the work.
    const int workers = callerComputes ? threads - 1 : threads;
    const int callerWorker = threads - 1;
    bool result = true;
    std::exception_ptr callerFailure;   // from prepare or deliver
    {
        // The process's threads when free, else threads of this run's own;
        // either way the workers have returned when this block ends.
        Pool* shared = Pool::ForThisProcess();
        const bool taken = shared->TryTake();
        std::vector<std::jthread> own;
        const std::function<void(int)> workOf = work;
        // Declared before the threads start: on leaving the block it waits
        // for the shared ones (after the workers were told to end) and
        // frees them.
        struct Give {
            Pool* pool;
            bool taken;
            ~Give() {
                if (!taken) return;
                pool->Wait();
                pool->Release();
            }
        } give{shared, taken};
        if (taken) {
            shared->Start(workers, workOf);
        } else {
            own.reserve(static_cast<std::size_t>(workers));
            for (int w = 0; w < workers; ++w) own.emplace_back(work, w);
        }
        try {
            for (std::int64_t next = 0; next < units;) {
                // Prepare as far ahead as the slots allow.
                std::int64_t ready;
                {
                    std::lock_guard<std::mutex> lock(m);
                    ready = prepared;
                }
                if (ready < units && ready < next + ahead) {
                    for (std::int64_t u = ready; u < units && u < next + ahead; ++u) {
                        prepare(u);
                        {
                            std::lock_guard<std::mutex> lock(m);
                            prepared = u + 1;
                        }
                        toWorkers.notify_one();
                    }
                }
                {
                    std::unique_lock<std::mutex> lock(m);
                    for (;;) {
                        if (failure || done[static_cast<std::size_t>(next % ahead)] != 0) break;
                        if (callerComputes && !ending && claimed < prepared) {
                            // Rather than wait, compute a prepared unit here.
                            computeNext(lock, callerWorker);
                            continue;
                        }
                        toCaller.wait(lock);
                    }
                    if (failure) {
                        result = false;
                        break;
                    }
                    done[static_cast<std::size_t>(next % ahead)] = 0;
                }
                const bool go = deliver(next);
                ++next;
                if (!go) {
                    result = false;
                    break;
                }
            }
        } catch (...) {
            // The workers must end before the pool is joined.
            callerFailure = std::current_exception();
            result = false;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            ending = true;
        }
        toWorkers.notify_all();
        // The workers have returned here (own threads joined, the shared
        // ones' run awaited).
    }
    if (callerFailure) std::rethrow_exception(callerFailure);
    if (failure) std::rethrow_exception(failure);
    return result;
}

std::vector<std::int32_t> CutLineIntoUnits(std::int32_t records, int threads, std::int32_t most,
                                           std::int32_t least) {
    most = std::max(most, 1);
    least = std::clamp(least, 1, most);
    // A unit is half of what each thread has left to do, within the bounds:
    // whole units while the line is long, shrinking at its end.
    const std::int64_t share = 2 * static_cast<std::int64_t>(std::max(threads, 1));
    std::vector<std::int32_t> starts;
    std::int32_t at = 0;
    while (at < records) {
        starts.push_back(at);
        const std::int64_t left = records - at;
        const auto size = static_cast<std::int32_t>(std::clamp<std::int64_t>((left + share - 1) / share, least, most));
        at += static_cast<std::int32_t>(std::min<std::int64_t>(size, left));
    }
    starts.push_back(std::max(records, 0));
    return starts;
}

} // namespace kst
