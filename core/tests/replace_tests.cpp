// Replacing a file on commit: whatever fails before the rename leaves the
// old file byte for byte and no temporary file behind.
#include "core/xDoc.h"

#include "faultfs.h"
#include "testsupport.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kst::test::FileSizeLimit;
using kst::test::ReadBytes;
using kst::test::ReadText;
using kst::test::TempDir;
using kst::test::WriteText;
using testing::ElementsAre;

namespace {

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A document written in two parts, the second at a position before the end
// of the first, as the binary writers do with their headers.
class BodyDoc : public xDoc {
public:
    std::string body;
    bool Write() override {
        WriteBytes(body.data(), body.size());
        return true;
    }
    bool WriteReplacing() {
        if (!OpenForReplace()) return false;
        WriteBytes(body.data(), body.size());
        SeekP(0);
        WriteBytes("HEAD", 4);
        SeekToEnd();
        WriteBytes("END", 3);
        return CommitReplace();
    }
};

std::string Body(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

} // namespace

TEST(ReplaceOnCommit, AFailingWriteAtEveryPositionLeavesTheOldFile) {
    TempDir t;
    const std::string path = t.file("DATA.BIN");
    WriteText(path, "the old contents, whole");
    const std::vector<unsigned char> old = ReadBytes(path);
    BodyDoc doc;
    doc.SetPath(path.c_str());
    doc.body = Body(300);
    const std::size_t total = doc.body.size() + 3;

    for (std::size_t limit = 0; limit < total; ++limit) {
        SCOPED_TRACE(limit);
        xvt::seam::ClearPosted();
        bool ok;
        {
            FileSizeLimit full(limit);
            ok = doc.WriteReplacing();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_THAT(FilesIn(t.path()), ElementsAre("DATA.BIN"));
        EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), ElementsAre(path + ": File too large"));
        EXPECT_FALSE(doc.IsReplacing());
    }

    // With room for every byte the file is replaced.
    {
        FileSizeLimit room(total);
        EXPECT_TRUE(doc.WriteReplacing());
    }
    EXPECT_EQ(ReadText(path), "HEAD" + doc.body.substr(4) + "END");
    EXPECT_THAT(FilesIn(t.path()), ElementsAre("DATA.BIN"));
}

TEST(ReplaceOnCommit, StoreAndWholeFileWritesShareItSilently) {
    TempDir t;
    const std::string path = t.file("PROJECT.INI");
    WriteText(path, "[OLD]\n");
    BodyDoc doc;
    doc.SetPath(path.c_str());
    doc.body = Body(100);
    const std::string bytes = Body(50);
    const std::string more = Body(100);
    for (std::size_t limit : {0u, 1u, 49u, 99u}) {
        SCOPED_TRACE(limit);
        FileSizeLimit full(limit);
        EXPECT_FALSE(doc.Store());
        EXPECT_FALSE(limit < 50 ? WriteFileReplacing(path, bytes.data(), bytes.size())
                                : WriteFileReplacing(path, more.data(), more.size()));
    }
    EXPECT_EQ(ReadText(path), "[OLD]\n");
    EXPECT_THAT(FilesIn(t.path()), ElementsAre("PROJECT.INI"));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    EXPECT_TRUE(doc.Store());
    EXPECT_EQ(ReadText(path), doc.body);
    EXPECT_TRUE(WriteFileReplacing(path, bytes.data(), bytes.size()));
    EXPECT_EQ(ReadText(path), bytes);
    EXPECT_THAT(FilesIn(t.path()), ElementsAre("PROJECT.INI"));
}

TEST(ReplaceOnCommit, EndsWithoutCommitLeaveTheTarget) {
    TempDir t;
    const std::string path = t.file("a.txt");
    struct Case {
        const char* what;
        void (*end)(BodyDoc*&);
    };
    const Case cases[] = {
        {"abandoned", [](BodyDoc*& d) { d->AbandonReplace(); }},
        {"closed", [](BodyDoc*& d) { d->Close(); }},
        {"destroyed", [](BodyDoc*& d) {
             delete d;
             d = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(path, "kept");
        auto* doc = new BodyDoc;
        doc->SetPath(path.c_str());
        ASSERT_TRUE(doc->OpenForReplace());
        doc->WriteBytes("new bytes", 9);
        EXPECT_EQ(doc->GetFileSize(), 9);   // what was written so far; still open
        EXPECT_TRUE(doc->IsOpen());
        EXPECT_EQ(FilesIn(t.path()).size(), 2u);
        c.end(doc);
        EXPECT_EQ(ReadText(path), "kept");
        EXPECT_THAT(FilesIn(t.path()), ElementsAre("a.txt"));
        EXPECT_FALSE(doc && doc->CommitReplace());
        delete doc;
    }
}

TEST(ReplaceOnCommit, NewFilesPermissionsAndTwoWritersAtOnce) {
    TempDir t;
    // A missing target is created with the usual permissions.
    const std::string fresh = t.file("new.dat");
    BodyDoc a;
    a.SetPath(fresh.c_str());
    ASSERT_TRUE(a.OpenForReplace());
    a.WriteBytes("1", 1);
    ASSERT_TRUE(a.CommitReplace());
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st{};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // An existing one keeps its own.
    chmod(fresh.c_str(), 0640);
    // Two writers of one file at once get their own temporary files; the
    // last commit wins whole.
    BodyDoc b;
    b.SetPath(fresh.c_str());
    ASSERT_TRUE(a.OpenForReplace());
    ASSERT_TRUE(b.OpenForReplace());
    EXPECT_EQ(FilesIn(t.path()).size(), 3u);
    a.WriteBytes("first writer", 12);
    b.WriteBytes("second", 6);
    EXPECT_TRUE(a.CommitReplace());
    EXPECT_TRUE(b.CommitReplace());
    EXPECT_EQ(ReadText(fresh), "second");
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_THAT(FilesIn(t.path()), ElementsAre("new.dat"));

    // No folder, no replacement: the message names the file.
    const std::string nowhere = t.file("missing/x.dat");
    BodyDoc c;
    c.SetPath(nowhere.c_str());
    EXPECT_FALSE(c.OpenForReplace());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, nowhere + ": No such file or directory"));
}

// Saving a document that is open, and Save As over an existing file, never
// write in place: a full disk at any byte leaves the old file whole, and the
// user is told which file could not be written.
TEST(ReplaceOnCommit, SavingAnOpenDocumentOrSavingAsOverAFileKeepsItOnAFullDisk) {
    TempDir t;
    const std::string path = t.file("REPORT.TXT");
    const std::string old = Body(40);
    BodyDoc doc;
    doc.body = Body(120);
    for (std::size_t limit : {0u, 1u, 39u, 40u, 119u}) {
        SCOPED_TRACE(limit);
        WriteText(path, old);
        doc.SetPath(path.c_str());
        xvt::seam::ClearPosted();
        {
            ASSERT_TRUE(doc.OpenForInput());
            FileSizeLimit full(limit);
            EXPECT_FALSE(doc.Store());
        }
        EXPECT_EQ(ReadText(path), old);
        EXPECT_FALSE(doc.IsOpen());
        {
            ASSERT_TRUE(doc.OpenForInput());
            FileSizeLimit full(limit);
            EXPECT_FALSE(doc.DoSave());
        }
        EXPECT_EQ(ReadText(path), old);
        EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), ElementsAre(path + ": File too large"));

        // Save As, chosen over the existing file and confirmed.
        doc.SetPath(t.file("other.txt").c_str());
        xvt::seam::ClearPosted();
        xvt::seam::QueueFile(path);
        xvt::seam::QueueAnswer(0);   // "Replace existing file REPORT.TXT": Yes
        {
            FileSizeLimit full(limit);
            EXPECT_FALSE(doc.DoSaveAs());
        }
        EXPECT_EQ(ReadText(path), old);
        EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, path + ": File too large"));
        EXPECT_THAT(FilesIn(t.path()), ElementsAre("REPORT.TXT"));
    }
    xvt::seam::QueueFile(path);
    xvt::seam::QueueAnswer(0);
    EXPECT_TRUE(doc.DoSaveAs());
    EXPECT_EQ(ReadText(path), doc.body);
    ASSERT_TRUE(doc.OpenForInput());
    doc.body = "short";
    EXPECT_TRUE(doc.DoSave());
    EXPECT_EQ(ReadText(path), "short");
}

// Every write, sync, rename and close of a replacement made to fail in turn
// (and the process stopped there): the target is the old file or the new
// one, byte for byte, a failure is answered as one, and no temporary file
// outlives a run that was not stopped.
TEST(ReplaceOnCommit, EveryCallOfTheWritersFailsOrStopsCleanly) {
    namespace fault = kst::test::fault;
    const std::string oldText = "old contents\n", newText = Body(200000);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } writers[] = {
        {"WriteFileReplacing", [&](const std::string& p) { return WriteFileReplacing(p, newText.data(), newText.size()); }},
        {"xDoc::Store",
         [&](const std::string& p) {
             BodyDoc d;
             d.body = newText;
             d.SetPath(p.c_str());
             return d.Store();
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        TempDir t;
        const std::string path = t.file("DATA.BIN");
        WriteText(path, oldText);
        ASSERT_EQ(fault::RunInChildProcess([&] {
                      fault::Arm(t.path().string(), fault::kAnyOp, 0, fault::Effect::NoSpace);
                      const bool ok = w.write(path);
                      return ok && fault::Count() > 3 ? 0 : 1;
                  }),
                  0);
        ASSERT_EQ(ReadText(path), newText);
        const std::string& written = newText;
        // The count of a clean run, measured in the same way.
        long calls = 0;
        {
            WriteText(path, oldText);
            int fd[2];
            ASSERT_EQ(pipe(fd), 0);
            fault::RunInChildProcess([&] {
                fault::Arm(t.path().string(), fault::kAnyOp, 0, fault::Effect::NoSpace);
                w.write(path);
                const long n = fault::Count();
                fault::Disarm();
                return ::write(fd[1], &n, sizeof n) == sizeof n ? 0 : 1;
            });
            ASSERT_EQ(::read(fd[0], &calls, sizeof calls), static_cast<ssize_t>(sizeof calls));
            ::close(fd[0]);
            ::close(fd[1]);
        }
        ASSERT_GT(calls, 3);
        for (fault::Effect effect : {fault::Effect::NoSpace, fault::Effect::IoError, fault::Effect::Kill}) {
            for (long n = 1; n <= calls; ++n) {
                SCOPED_TRACE(n);
                WriteText(path, oldText);
                const int code = fault::RunInChildProcess([&] {
                    fault::Arm(t.path().string(), fault::kAnyOp, n, effect);
                    const bool ok = w.write(path);
                    return fault::Injected() && !ok ? 0 : 1;
                });
                const std::string now = ReadText(path);
                EXPECT_TRUE(now == oldText || now == written);
                if (effect == fault::Effect::Kill) {
                    EXPECT_EQ(code, 128 + SIGKILL);
                } else {
                    // The rename is the last counted call: a failure before
                    // it keeps the old file.
                    EXPECT_EQ(code, 0);
                    EXPECT_EQ(now, oldText);
                    EXPECT_THAT(FilesIn(t.path()), ElementsAre("DATA.BIN"));
                }
            }
        }
    }
}

namespace {
long OpenDescriptors() {
    long n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != "." ? 1 : 0;
    return n;
}
} // namespace

// The thread that writes a replacement behind its writer syncs once a
// number of steps are due (once for all of them when it is behind, so a
// run of fewer than twice that number makes exactly one sync), Finish waits
// for the steps asked, and the first sync that fails reaches Finish (the
// file's later syncs may not see it again).
TEST(ReplaceOnCommit, WritingBehindSyncsOnceItsStepsAreDueAndAnswersItsFailure) {
    namespace fault = kst::test::fault;
    TempDir t;
    const std::string path = t.file("BEHIND.DAT");
    const int k = kst::WriteBehind::kStepsPerSync;
    const struct {
        int steps;
        long failAt;
        fault::Effect effect;
        int error;   // -1: abandoned
        long fewest, most;
    } cases[] = {
        {k - 1, 0, fault::Effect::NoSpace, 0, 0, 0},
        {k + 1, 0, fault::Effect::NoSpace, 0, 1, 1},
        {k + 1, 1, fault::Effect::NoSpace, ENOSPC, 1, 1},
        {k + 1, 1, fault::Effect::IoError, EIO, 1, 1},
        {5 * k, 0, fault::Effect::NoSpace, 0, 1, 5},
        {5 * k, 0, fault::Effect::NoSpace, -1, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps, call " << c.failAt << " fails, error " << c.error);
        const int code = fault::RunInChildProcess([&] {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
            if (fd < 0) return 2;
            fault::Arm(t.path().string(), fault::kSync, c.failAt, c.effect);
            long syncs = 0;
            int error = -1;
            {
                kst::WriteBehind behind(fd);
                if (behind.Finish() != 0) return 3;   // no step, no thread
                for (int s = 0; s < c.steps; ++s) {
                    if (::write(fd, "x", 1) != 1) return 4;
                    behind.Step();
                }
                if (c.error >= 0)
                    error = behind.Finish();
                else
                    behind.Abandon();
                syncs = fault::Count();
            }
            fault::Disarm();
            ::close(fd);
            return error == c.error && syncs >= c.fewest && syncs <= c.most ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
    }
}

// A replacement large enough to be synced behind its writer: a failure of
// that sync fails the commit, which reports it and keeps the old file, as
// does a stop there; a clean commit syncs the rest before the rename.
TEST(ReplaceOnCommit, AFailedSyncBehindTheWriterFailsTheCommit) {
    namespace fault = kst::test::fault;
    TempDir t;
    const std::string path = t.file("DATA.BIN");
    const std::string oldText = "old contents\n";
    const std::string chunk = Body(4 << 20);   // one write-behind step each
    auto replace = [&] {
        BodyDoc d;
        d.SetPath(path.c_str());
        if (!d.OpenForReplace()) return false;
        for (int k = 0; k < kst::WriteBehind::kStepsPerSync; ++k) d.WriteBytes(chunk.data(), chunk.size());
        return d.CommitReplace();
    };
    for (fault::Effect effect : {fault::Effect::NoSpace, fault::Effect::Kill}) {
        WriteText(path, oldText);
        const int code = fault::RunInChildProcess([&] {
            xvt::seam::ClearPosted();
            fault::Arm(t.path().string(), fault::kSync, 1, effect);
            const bool ok = replace();
            fault::Disarm();
            return !ok && fault::Injected() &&
                           xvt::seam::Texts(xvt::Gravity::Error) ==
                               std::vector<std::string>{path + ": No space left on device"}
                       ? 0
                       : 1;
        });
        EXPECT_EQ(code, effect == fault::Effect::Kill ? 128 + SIGKILL : 0);
        EXPECT_EQ(ReadText(path), oldText);
        if (effect == fault::Effect::Kill) {
            // A stopped run leaves its temporary file to the next start.
            for (const std::string& name : FilesIn(t.path()))
                if (name != "DATA.BIN") fs::remove(t.file(name));
        } else {
            EXPECT_THAT(FilesIn(t.path()), ElementsAre("DATA.BIN"));
        }
    }
    // Clean: the sync behind the writer, then the commit's own, then the
    // rename.
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    ASSERT_EQ(fault::RunInChildProcess([&] {
                  fault::Arm(t.path().string(), fault::kSync | fault::kRename, 0, fault::Effect::NoSpace);
                  const bool ok = replace();
                  std::string calls;
                  for (const std::string& c : fault::Trace()) calls += c.substr(0, c.find(' ')) + ";";
                  fault::Disarm();
                  return ok && ::write(fd[1], calls.data(), calls.size()) == ssize_t(calls.size()) ? 0 : 1;
              }),
              0);
    ::close(fd[1]);
    char calls[64] = {};
    ASSERT_GT(::read(fd[0], calls, sizeof calls - 1), 0);
    ::close(fd[0]);
    EXPECT_STREQ(calls, "sync;sync;rename;");
    EXPECT_EQ(fs::file_size(path), chunk.size() * kst::WriteBehind::kStepsPerSync);
    EXPECT_THAT(FilesIn(t.path()), ElementsAre("DATA.BIN"));
}

// A large old file is held through the rename and let go afterwards: a
// failure or a stop at any call still leaves the old file or the new one
// and, when it fails, holds nothing open; a file that has another name, or
// a name that is a link, is replaced as before.
TEST(ReplaceOnCommit, ALargeOldFileHeldThroughTheRenameStaysWholeOrIsReplaced) {
    namespace fault = kst::test::fault;
    TempDir t;
    const std::string path = t.file("LARGE.BIN");
    const std::string oldText = Body(2 << 20), newText = "new contents\n";
    auto write = [&] { return WriteFileReplacing(path, newText.data(), newText.size()); };
    WriteText(path, oldText);
    ASSERT_EQ(fault::RunInChildProcess([&] { return write() ? 0 : 1; }), 0);
    EXPECT_EQ(ReadText(path), newText);
    for (fault::Effect effect : {fault::Effect::NoSpace, fault::Effect::Kill}) {
        long n = 1;
        for (; n < 40; ++n) {
            SCOPED_TRACE(n);
            WriteText(path, oldText);
            const int code = fault::RunInChildProcess([&] {
                const long open = OpenDescriptors();
                fault::Arm(t.path().string(), fault::kAnyOp, n, effect);
                const bool ok = write();
                const bool injected = fault::Injected();
                fault::Disarm();
                if (!injected) return ok ? 10 : 11;
                return !ok && OpenDescriptors() == open ? 0 : 1;
            });
            if (code == 10) break;   // past the last call
            const std::string now = ReadText(path);
            if (effect == fault::Effect::Kill) {
                EXPECT_EQ(code, 128 + SIGKILL);
                EXPECT_TRUE(now == oldText || now == newText);
            } else {
                EXPECT_EQ(code, 0);
                EXPECT_EQ(now, oldText);
                EXPECT_THAT(FilesIn(t.path()), ElementsAre("LARGE.BIN"));
            }
        }
        EXPECT_GT(n, 4);
        EXPECT_LT(n, 40);
    }

    // Another name of the old file keeps it; a link is replaced by the new
    // file and what it named stays.
    WriteText(path, oldText);
    const std::string other = t.file("OTHER.BIN"), pointee = t.file("POINTEE.BIN");
    fs::create_hard_link(path, other);
    EXPECT_TRUE(write());
    EXPECT_EQ(ReadText(path), newText);
    EXPECT_EQ(ReadText(other), oldText);
    fs::remove(path);
    fs::rename(other, pointee);
    fs::create_symlink(pointee, path);
    EXPECT_TRUE(write());
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadText(path), newText);
    EXPECT_EQ(ReadText(pointee), oldText);
}
