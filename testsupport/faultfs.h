// Fault injection on the file system for tests. Linked into a test program,
// it stands in for the C library's write, fsync, rename and close calls (and
// the stdio ones that end in them): while armed, it counts every such call
// on a file inside one folder and makes the Nth of them fail with ENOSPC or
// EIO, as a full disk or a failing device would, or stops the process there
// with SIGKILL (a write first writes half of its bytes), as a kill would.
// Disarmed, every call goes straight to the C library.
//
// A run driven through it usually happens in a child process
// (RunInChildProcess), so that a stopped run leaves the test program alive
// and every run starts from the same state.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kst::test::fault {

// The calls that are counted.
enum Op : unsigned {
    kWrite = 1,    // write, pwrite, writev, fwrite, fflush
    kSync = 2,     // fsync, fdatasync
    kRename = 4,   // rename, renameat
    kClose = 8,    // close, fclose
    kAnyOp = 15,
};

enum class Effect { NoSpace, IoError, Kill };

// Counts the calls of the kinds in ops on files inside folder (a host path);
// the call numbered failAt (from 1) fails with the effect, and only that
// one; failAt 0 only counts.
void Arm(const std::string& folder, unsigned ops, long failAt, Effect effect);
void Disarm();
// Calls counted since Arm.
long Count();
// Whether the call numbered failAt was reached (and made to fail).
bool Injected();
// One line per counted call: "<kind> <file name>".
std::vector<std::string> Trace();

// Runs body in a child process and waits for it: the child's exit code
// (body's answer), or 128 + the signal that stopped it.
int RunInChildProcess(const std::function<int()>& body);

// The sweep's range: every call when the environment variable
// KESTRANE_FAULT_SWEEP is set (scripts/sanitize.sh sets it), else the
// calls picked by sample from the count of a clean run.
bool ExhaustiveSweep();
std::vector<long> CallsToFail(long count, const std::vector<std::string>& trace);

} // namespace kst::test::fault
