// Helpers shared by the unit tests.
#pragma once

#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kst::test {

// A fresh, empty folder for one test, removed when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// While the object lives, writes that would make a file longer than the
// given size fail (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long oldSoft_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// Runs body(0) .. body(count - 1) each in a child process of its own; the
// children start at one instant, and meanwhile (when given) runs in this
// process until it returns. True when every child's body answered true.
bool AtOnceInChildProcesses(int count, const std::function<bool(int)>& body,
                            const std::function<void()>& meanwhile = {});

// Makes the path unreadable and unwritable for the test (mode 000) and,
// while the object lives, takes away the rights of the superuser from the
// test program (it runs as "nobody"), so that the file really cannot be
// opened. Everything else the test does meanwhile must work for any user.
class Unreadable {
public:
    explicit Unreadable(const std::string& path);
    ~Unreadable();
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

private:
    std::string path_;
    bool wasRoot_ = false;
};

// Sets the worker-thread count (KESTRANE_THREADS) for its life and puts
// back what the environment held before.
class ThreadsSetting {
public:
    explicit ThreadsSetting(int threads) {
        if (const char* v = std::getenv("KESTRANE_THREADS")) old_ = v, had_ = true;
        setenv("KESTRANE_THREADS", std::to_string(threads).c_str(), 1);
    }
    ~ThreadsSetting() {
        if (had_)
            setenv("KESTRANE_THREADS", old_.c_str(), 1);
        else
            unsetenv("KESTRANE_THREADS");
    }
    ThreadsSetting(const ThreadsSetting&) = delete;
    ThreadsSetting& operator=(const ThreadsSetting&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// The folder where tests leave screenshots and other things to look at.
std::filesystem::path OutputDir();

// Copies the demo project's own files (DEMO.DSC, DEMO.PAR, DEMO.SDB and the
// survey files L*.asc) from `from` into `to`, and nothing else: whatever a
// run of the program left beside them (results, exports, reports) stays.
void CopyDemoProjectFiles(const std::filesystem::path& from, const std::filesystem::path& to);

// Runs every test with the dialog layer on its test seam, so a question
// nobody queued an answer for fails the test and a fatal exit becomes an
// exception a test can expect. setUp (when given) runs once first,
// afterEach after every test.
int RunAllTests(int argc, char** argv, void (*setUp)(), void (*afterEach)());

} // namespace kst::test

// Expects the statement to end the program through the fatal-exit dialog
// with exactly the given text.
#define EXPECT_FATAL(statement, text)                                                              \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "expected the fatal exit \"" << (text) << "\"";                      \
        } catch (const xvt::seam::FatalExit& e) {                                                  \
            EXPECT_EQ(std::string(e.what()), std::string(text));                                   \
        }                                                                                          \
    } while (0)
