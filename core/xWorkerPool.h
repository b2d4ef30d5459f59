// Lines on every core: the steps compute the records of a line on worker
// threads and write them in the order one thread writes them.
//
// The work is cut into units (a few records each). The calling thread
// prepares every unit (copies its input out of the files, which only that
// thread touches), the workers compute the units into the unit's own
// buffers, and the calling thread delivers them strictly in unit order
// (appends the records to the output line, sends the progress notices and
// runs pending events, so the Stop button works). At most a fixed number of
// units are under way beyond the last one delivered, so memory does not grow
// with the line. Window work stays on the calling thread; a worker touches
// only its own state and the buffers of the unit it computes.
//
// The number of threads is one setting: the environment variable
// KESTRANE_THREADS when it holds a whole number from 1 up, else the
// "Threads=" key of Kestrane.INI's [SYSTEM] section when it is one, else the
// machine's cores. 1 computes every unit on the calling thread, as one
// thread always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kst {

// The machine's cores (at least 1).
int MachineCores();
// The setting of Kestrane.INI (0 or less: none, the machine's cores).
void SetWorkerThreadsSetting(int threads);
int GetWorkerThreadsSetting();
// The threads the steps compute on (at least 1).
int WorkerThreads();

// Runs units 0..units-1: prepare(u) and deliver(u) on the calling thread in
// unit order, compute(u, worker) on one of `threads` worker threads (worker
// 0..threads-1, each on one thread for the whole run). A unit is prepared at
// most `ahead` units before the next one to deliver. deliver answers false
// to end the run: no unit is prepared or started after that, the workers
// finish the units they are computing (their results are dropped), and Run
// answers false once they have ended. An exception from compute ends the
// run the same way and is thrown again on the calling thread. With threads
// of 1 or less every unit is prepared, computed and delivered in turn on
// the calling thread.
//
// With callerComputes, the calling thread is one of the `threads`: it
// computes units itself as worker threads-1 (the others on threads-1 worker
// threads) whenever the unit to deliver next is not computed yet and a
// prepared unit waits, so that no more threads compute than the setting
// says and the calling thread, which writes, need not wait for a core
// behind the workers. Only for work whose compute runs no events.
using PrepareUnit = std::function<void(std::int64_t unit)>;
using ComputeUnit = std::function<void(std::int64_t unit, int worker)>;
using DeliverUnit = std::function<bool(std::int64_t unit)>;
bool RunOrdered(std::int64_t units, int threads, int ahead, const PrepareUnit& prepare, const ComputeUnit& compute,
                const DeliverUnit& deliver, bool callerComputes = false);

// A run of ordered units whose workers stay from one call to the next, for
// work that goes on across calls (the lines of a walk through a file, the
// next line's units computed while the line before is written). As in
// RunOrdered, the calling thread prepares the units in order (unit u in
// slot u % ahead, at most `ahead` units past the next one to take), the
// workers compute them (with callerComputes the calling thread computes as
// worker threads-1 while it waits, the others on threads-1 threads), and
// the calling thread takes them in order. A compute's exception ends the
// run and is thrown again from Take. Ending the run (the destructor) lets
// the workers finish the units they are computing, drops every unit not
// taken, and returns once they have ended. threads must be 2 or more.
class OrderedRun {
public:
    OrderedRun(int threads, int ahead, ComputeUnit compute, bool callerComputes);
    ~OrderedRun();
    OrderedRun(const OrderedRun&) = delete;
    OrderedRun& operator=(const OrderedRun&) = delete;

    int Threads() const { return threads_; }
    int Ahead() const { return ahead_; }
    // Units prepared so far, and the next unit to take.
    std::int64_t Prepared() const { return published_; }
    std::int64_t Next() const { return next_; }
    // Whether unit Prepared() may be prepared now (its slot is free).
    bool MayPrepare() const { return published_ < next_ + ahead_; }
    // Unit Prepared() is prepared: the workers may compute it.
    void Publish();
    // Waits until unit Next() is computed and takes it (Next() moves on);
    // its slot stays the caller's until the next Publish that reuses it.
    void Take();

private:
    struct State;
    std::unique_ptr<State> state_;
    const int threads_;
    const int ahead_;
    std::int64_t published_ = 0;
    std::int64_t next_ = 0;
};

// Cuts a line of `records` into units for `threads` threads: units of
// `most` records while much of the line is left, then smaller ones (down to
// `least`), so that the threads run out of work at about the same time at
// the line's end. Answers the units' first records and, last, `records`.
std::vector<std::int32_t> CutLineIntoUnits(std::int32_t records, int threads, std::int32_t most,
                                           std::int32_t least);

// The units' buffers of an earlier line serve again for the next one when
// they fit (a unit reads and writes only the records it holds). `kept` holds
// `slots` (the units), `inWidth` and `width`; it is made anew when it is of
// other widths or shared with a copy of its owner (a worker copied from the
// factory), and grown to `count` slots, each new one set up by make(unit).
template <class Units, class Make>
auto& KeepLineUnits(std::shared_ptr<Units>& kept, std::int32_t inWidth, std::int32_t width, std::size_t count,
                    Make make) {
    if (!kept || kept.use_count() > 1 || kept->inWidth != inWidth || kept->width != width) {
        kept = std::make_shared<Units>();
        kept->inWidth = inWidth;
        kept->width = width;
    }
    while (kept->slots.size() < count) make(kept->slots.emplace_back());
    return kept->slots;
}

} // namespace kst
