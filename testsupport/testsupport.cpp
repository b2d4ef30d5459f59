/*
 * Gives tests temporary folders, whole-file reading and writing, processes that run at the same
 * moment, and a common start for GoogleTest programs. The classes change something in their
 * constructor and undo it in their destructor, so the effect lasts for a scope; the file size
 * limit and the change of user apply to the whole process. RunAllTests hooks a listener into
 * GoogleTest that switches the dialog seam on before each test and runs the program's own cleanup
 * after it.
 */
#include "testsupport.h"

#include "xvt/xvt_seam.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kst::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("kst-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // Answers false when the folder already exists, and the loop then tries the next number.
        // The process id keeps programs running side by side apart, the counter the folders within
        // one.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    // A file that cannot be opened reads as empty, so a test cannot tell the two apart by the
    // result.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool AtOnceInChildProcesses(int count, const std::function<bool(int)>& body, const std::function<void()>& meanwhile) {
    int go[2];
    if (pipe(go) != 0) return false;
    std::vector<pid_t> children;
    for (int k = 0; k < count; ++k) {
        const pid_t child = fork();
        if (child == 0) {
            // The read below sees the end of the pipe only when every copy of the write end is
            // closed, so each child gives up its own.
            close(go[1]);
            char c;
            // Released together when the parent closes its end.
            if (read(go[0], &c, 1) != 0) _exit(3);
            // Leaves at once, so the child does not go on to run the remaining tests.
            _exit(body(k) ? 0 : 1);
        }
        if (child > 0) children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    if (meanwhile) meanwhile();
    // A failed fork makes the answer false, yet the children that did start are still released and
    // awaited.
    bool ok = static_cast<int>(children.size()) == count;
    for (pid_t child : children) {
        int status = 0;
        // The wait stands first and ok last, so every child is collected even after one has
        // failed.
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    oldSoft_ = r.rlim_cur;
    // By default this signal ends the process; ignored, it lets a write beyond the limit fail with
    // an error the tested code can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit only, which an unprivileged process may raise again afterwards.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = oldSoft_;
    setrlimit(RLIMIT_FSIZE, &r);
    std::signal(SIGXFSZ, oldHandler_);
}

Unreadable::Unreadable(const std::string& path) : path_(path) {
    std::filesystem::permissions(path_, std::filesystem::perms::none);
    // The superuser may read files whatever their permissions, so the test has to run as another
    // user for the mode to take effect.
    if (geteuid() == 0) {
        wasRoot_ = seteuid(65534) == 0;
        EXPECT_TRUE(wasRoot_) << "cannot give up the superuser's rights";
    }
}

Unreadable::~Unreadable() {
    // Rights come back first, since the temporary user may not change the mode of a file it does
    // not own.
    if (wasRoot_) EXPECT_EQ(seteuid(0), 0);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                            std::filesystem::perms::owner_exec, ec);
}

void CopyDemoProjectFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const auto& e : std::filesystem::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        const bool own = name == "DEMO.DSC" || name == "DEMO.PAR" || name == "DEMO.SDB" ||
                         (name.size() == 9 && name[0] == 'L' && name.ends_with(".asc"));
        if (own && e.is_regular_file()) std::filesystem::copy_file(e.path(), to / name);
    }
}

std::filesystem::path OutputDir() {
#ifdef KST_TEST_OUTPUT_DIR
    std::filesystem::path p = KST_TEST_OUTPUT_DIR;
#else
    std::filesystem::path p = std::filesystem::current_path() / "test-output";
#endif
    std::filesystem::create_directories(p);
    return p;
}

namespace {
class SeamListener : public testing::EmptyTestEventListener {
public:
    explicit SeamListener(void (*afterEach)()) : afterEach_(afterEach) {}
    void OnTestStart(const testing::TestInfo&) override { xvt::seam::Enable(); }
    void OnTestEnd(const testing::TestInfo&) override {
        if (afterEach_) afterEach_();
    }

private:
    void (*afterEach_)();
};
} // namespace

int RunAllTests(int argc, char** argv, void (*setUp)(), void (*afterEach)()) {
    testing::InitGoogleTest(&argc, argv);
    // The listener list takes ownership, so the object is not deleted here.
    testing::UnitTest::GetInstance()->listeners().Append(new SeamListener(afterEach));
    xvt::seam::Enable();
    if (setUp) setUp();
    return RUN_ALL_TESTS();
}

} // namespace kst::test
