// kestrane starts the real descriptor editors: the build puts taskel500 and
// taskel1 in kestrane's folder, where the launcher finds a bare program
// name, and the settings name one of them ("taskel500 " or "taskel1 ").
#include "core/xIniSettings.h"

#include "testsupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The arguments of a process, or nothing once it is gone.
std::vector<std::string> Arguments(const fs::path& proc) {
    std::ifstream in(proc / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

char State(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '\0' : text[close + 2];
}

// A child of this process started as the editor on the path.
pid_t FindEditor(const std::string& path, const std::string& program = "taskel500") {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto args = Arguments(e.path());
        if (args.size() == 2 && fs::path(args[0]).filename() == program && args[1] == path)
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

} // namespace

TEST(EditorLaunch, TaskelFiveHundredStartsOnTheDescriptorAndStaysUp) {
    kst::test::TempDir dir;
    const std::string dsc = dir.file("DEMO.DSC");
    fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", dsc);
    const auto before = kst::test::ReadBytes(dsc);
    EditorCommand() = "taskel500 ";
    LaunchEditor(EditorCommand(), RWCString(dsc));
    EditorCommand() = "taskel400.exe ";
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    // The editor runs offscreen like the tests (its environment is ours).
    pid_t pid = 0;
    for (int i = 0; i < 400 && !pid; ++i) {
        pid = FindEditor(dsc);
        if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(pid, 0) << "taskel500 did not start";
    // Up with its window: still running a while later, not ended by an error.
    for (int i = 0; i < 40; ++i) {
        const char s = State(pid);
        ASSERT_TRUE(s != '\0' && s != 'Z') << "taskel500 ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200 && FindEditor(dsc); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kst::test::ReadBytes(dsc), before);
}

TEST(EditorLaunch, TaskelOneStartsOnTheDemoDescriptorAndStaysUpWithItsSheet) {
    kst::test::TempDir dir;
    const std::string dsc = dir.file("DEMO.DSC");
    fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", dsc);
    fs::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
    const auto before = kst::test::ReadBytes(dsc);
    EditorCommand() = "taskel1 ";
    LaunchEditor(EditorCommand(), RWCString(dsc));
    EditorCommand() = "taskel400.exe ";
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    pid_t pid = 0;
    for (int i = 0; i < 400 && !pid; ++i) {
        pid = FindEditor(dsc, "taskel1");
        if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(pid, 0) << "taskel1 did not start";
    // A descriptor it refuses would end it at once after the message.
    for (int i = 0; i < 40; ++i) {
        const char s = State(pid);
        ASSERT_TRUE(s != '\0' && s != 'Z') << "taskel1 ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200 && FindEditor(dsc, "taskel1"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kst::test::ReadBytes(dsc), before);
}
