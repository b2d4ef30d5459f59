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

// The shared state of an ordered run: what the calling thread has handed
// over, what the threads have claimed and computed, and the threads.
struct OrderedRun::State {
    std::mutex m;
    std::condition_variable toWorkers, toCaller;
    std::int64_t prepared = 0;   // units 0..prepared-1 may be computed
    std::int64_t claimed = 0;    // units handed to a thread
    bool ending = false;
    std::exception_ptr failure;
    // done[u % ahead]: unit u is computed (a slot is reused only after its
    // unit was taken, as no unit is prepared further ahead).
    std::vector<char> done;
    ComputeUnit compute;
    bool callerComputes = false;
    int callerWorker = 0;
    // The process's threads when free, else threads of this run's own.
    Pool* shared = nullptr;
    bool taken = false;
    std::function<void(int)> work;
    std::vector<std::jthread> own;
    // Hints for a thread that looks again for a moment before it sleeps
    // (set under the lock, read without it; the lock and the conditions
    // still decide): units prepared and not claimed, units computed, the
    // run's end.
    std::atomic<std::int64_t> open{0};
    std::atomic<std::int64_t> computed{0};
    std::atomic<bool> over{false};
    // Workers asleep for want of a unit, and whether one of them has been
    // woken and has not yet run: a thread that hands over units wakes one
    // sleeper only when no wake-up is on its way, and a woken worker that
    // leaves units behind wakes the next, so that a wake-up (a system call)
    // is passed from worker to worker rather than paid by the calling
    // thread for every unit.
    int sleeping = 0;
    bool waking = false;

    // Under the lock: whether a sleeping worker is to be woken now (the
    // caller then notifies one, with or without the lock).
    bool TakeWake() {
        if (sleeping == 0 || waking) return false;
        waking = true;
        return true;
    }

    // While the work flows the next unit comes within microseconds, and a
    // thread that sleeps costs the one that hands it over a wake-up (a
    // system call, slow in a virtual machine), so a thread about to wait
    // first looks again for about as long as a wake-up takes.
    template <class Ready>
    static void LookAgain(std::unique_lock<std::mutex>& lock, Ready ready) {
        lock.unlock();
        for (int i = 0; i < kLooks && !ready(); ++i) Pause();
        lock.lock();
    }
    static constexpr int kLooks = 512;
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    // Claims the next prepared unit and computes it as `worker`, the lock
    // held on entry and on return but not while computing; a failure ends
    // the run for every thread.
    void ComputeNext(std::unique_lock<std::mutex>& lock, int worker, std::int64_t ahead) {
        const std::int64_t u = claimed++;
        open.fetch_sub(1, std::memory_order_relaxed);
        lock.unlock();
        bool ok = true;
        try {
            compute(u, worker);
        } catch (...) {
            ok = false;
            lock.lock();
            if (!failure) failure = std::current_exception();
            ending = true;
            over.store(true, std::memory_order_relaxed);
            lock.unlock();
            toWorkers.notify_all();
        }
        lock.lock();
        if (ok) done[static_cast<std::size_t>(u % ahead)] = 1;
        computed.fetch_add(1, std::memory_order_release);
    }
};

OrderedRun::OrderedRun(int threads, int ahead, ComputeUnit compute, bool callerComputes)
    : state_(std::make_unique<State>()), threads_(std::max(threads, 2)), ahead_(std::max(ahead, 1)) {
    State& s = *state_;
    s.done.assign(static_cast<std::size_t>(ahead_), 0);
    s.compute = std::move(compute);
    s.callerComputes = callerComputes;
    s.callerWorker = threads_ - 1;
    const std::int64_t slots = ahead_;
    s.work = [&s, slots](int worker) {
        std::unique_lock<std::mutex> lock(s.m);
        for (;;) {
            if (!s.ending && s.claimed >= s.prepared)
                State::LookAgain(lock, [&s] {
                    return s.open.load(std::memory_order_relaxed) > 0 || s.over.load(std::memory_order_relaxed);
                });
            while (!s.ending && s.claimed >= s.prepared) {
                ++s.sleeping;
                s.toWorkers.wait(lock);
                --s.sleeping;
                // Whichever worker wakes takes the wake-up on its way as its
                // own (a worker woken for nothing sleeps again, and the next
                // unit handed over wakes one anew).
                s.waking = false;
            }
            if (s.ending) return;
            // Units left after this one's: pass the wake-up on.
            if (s.claimed + 1 < s.prepared && s.TakeWake()) s.toWorkers.notify_one();
            s.ComputeNext(lock, worker, slots);
            s.toCaller.notify_one();
        }
    };
    const int workers = callerComputes ? threads_ - 1 : threads_;
    s.shared = Pool::ForThisProcess();
    s.taken = s.shared->TryTake();
    if (s.taken) {
        s.shared->Start(workers, s.work);
    } else {
        s.own.reserve(static_cast<std::size_t>(workers));
        for (int w = 0; w < workers; ++w) s.own.emplace_back(s.work, w);
    }
}

OrderedRun::~OrderedRun() {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.ending = true;
        s.over.store(true, std::memory_order_relaxed);
    }
    s.toWorkers.notify_all();
    // The workers have returned once the shared threads' run is awaited and
    // the own threads are joined.
    if (s.taken) {
        s.shared->Wait();
        s.shared->Release();
    }
    s.own.clear();
}

void OrderedRun::Publish() {
    State& s = *state_;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.prepared = ++published_;
        s.open.fetch_add(1, std::memory_order_relaxed);
        wake = s.TakeWake();
    }
    // A worker that is not asleep claims the unit when it looks next.
    if (wake) s.toWorkers.notify_one();
}

void OrderedRun::Take() {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.m);
    const auto slot = static_cast<std::size_t>(next_ % ahead_);
    for (;;) {
        if (s.failure || s.done[slot] != 0) break;
        if (s.callerComputes && !s.ending && s.claimed < s.prepared) {
            // Rather than wait, compute a prepared unit here.
            s.ComputeNext(lock, s.callerWorker, ahead_);
            continue;
        }
        const std::int64_t seen = s.computed.load(std::memory_order_relaxed);
        State::LookAgain(lock, [&s, seen, computes = s.callerComputes] {
            return s.computed.load(std::memory_order_relaxed) != seen ||
                   (computes && s.open.load(std::memory_order_relaxed) > 0) || s.over.load(std::memory_order_relaxed);
        });
        if (s.failure || s.done[slot] != 0 || (s.callerComputes && !s.ending && s.claimed < s.prepared)) continue;
        s.toCaller.wait(lock);
    }
    if (s.failure) std::rethrow_exception(s.failure);
    s.done[slot] = 0;
    ++next_;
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
    // On leaving, by a refused delivery or an exception, the run's end
    // lets the workers finish and waits for them.
    OrderedRun run(threads, ahead, compute, callerComputes);
    for (std::int64_t next = 0; next < units; ++next) {
        // Prepare as far ahead as the slots allow.
        while (run.Prepared() < units && run.MayPrepare()) {
            prepare(run.Prepared());
            run.Publish();
        }
        run.Take();
        if (!deliver(next)) return false;
    }
    return true;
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
