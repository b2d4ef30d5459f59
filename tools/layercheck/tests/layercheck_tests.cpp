/*
 * Runs the layer check on a small project held in memory, once unchanged and then with one
 * variation per case. Each case replaces or adds source texts and appends graph lines; RunCase
 * merges them into the base project and calls ReadGraph and Check, so parsing and checking are
 * tested together. The unchanged project must give no problems, which lets a problem in another
 * case be put down to that case's changes.
 */
#include "tools/layercheck/LayerCheck.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <sstream>

using layercheck::Check;
using layercheck::ReadGraph;
using testing::HasSubstr;

namespace {

// A small project: base <- mid (PUBLIC base) <- top (PRIVATE mid); kit is a
// window library on Qt; app is a program on top.
const char* kGraph = R"(target base STATIC_LIBRARY base
file base base/base.h
file base base/base.cpp
target mid STATIC_LIBRARY mid
file mid mid/mid.h
file mid mid/mid.cpp
dep mid PUBLIC base
target kit STATIC_LIBRARY platform/kit
file kit platform/kit/kit.h
file kit platform/kit/kit.cpp
file kit platform/kit/kit_qt.h
dep kit PRIVATE Qt6::Widgets
target top STATIC_LIBRARY top
file top top/top.h
file top top/top.cpp
dep top PRIVATE mid
target app EXECUTABLE app
file app app/main.cpp
dep app PRIVATE top
)";

struct Case {
    const char* what;
    std::map<std::string, std::string> files;   // replaced or added texts
    // Appended after the base graph, so "dep top PRIVATE kit" adds to the dependencies top already
    // has. Each line needs its own newline at the end.
    std::string extraGraph;                      // more graph lines
    const char* problem;                         // a text in the only problem, or null for none
};

std::vector<std::string> RunCase(const Case& c) {
    std::map<std::string, std::string> tree{
        {"base/base.h", "#pragma once\n"},
        {"base/base.cpp", "#include \"base/base.h\"\n#include <vector>\n"},
        {"mid/mid.h", "#include \"base/base.h\"\n"},
        {"mid/mid.cpp", "#include \"mid/mid.h\"\n"},
        {"platform/kit/kit.h", "#pragma once\n"},
        {"platform/kit/kit_qt.h", "#include <QWidget>\n"},
        {"platform/kit/kit.cpp", "#include \"kit/kit_qt.h\"\n#include <QWidget>\n"},
        {"top/top.h", "#pragma once\n"},
        {"top/top.cpp", "#include \"top/top.h\"\n#include \"mid/mid.h\"\n#include \"base/base.h\"\n"},
        {"app/main.cpp", "#include \"top/top.h\"\n"},
    };
    // Assignment by path, so a case's text takes the place of the base text for the same file and
    // the other files stay as they are.
    for (const auto& [path, text] : c.files) tree[path] = text;
    std::istringstream graphText(std::string(kGraph) + c.extraGraph);
    layercheck::Options options;
    // base and top pass in the unchanged project, since neither reaches kit. kit links Qt but is
    // not named here, so that is allowed. The suffix has no match until a case adds step_engine.
    options.windowless = {"base", "top"};
    options.windowlessSuffixes = {"_engine"};
    // Stands in for the disk: a path absent from the tree is a missing file, so Resolve moves on
    // to its next folder just as it would with real files.
    auto read = [&](const std::string& path) -> std::optional<std::string> {
        auto it = tree.find(path);
        if (it == tree.end()) return std::nullopt;
        return it->second;
    };
    return Check(ReadGraph(graphText), read, options);
}

} // namespace

// The graph is a sorted map, so results are predictable: the cycle search starts at base, the
// first library by name, which is why the expected text begins and ends with base.
TEST(LayerCheck, FindsEachKindOfBreachAndAcceptsDeclaredUse) {
    const std::vector<Case> cases = {
        {"declared use, directly and through a PUBLIC dependency", {}, "", nullptr},
        {"an include of a library not declared", {{"mid/mid.cpp", "#include \"top/top.h\"\n"}}, "",
         "mid includes top/top.h of top without declaring it"},
        {"a PRIVATE dependency does not pass its headers on", {{"app/main.cpp", "#include \"mid/mid.h\"\n"}}, "",
         "app includes mid/mid.h of mid"},
        {"a library's header needs a PUBLIC dependency", {{"top/top.h", "#include \"mid/mid.h\"\n"}}, "",
         "from a header, without declaring it PUBLIC"},
        {"a test sees the libraries it declares, and its own helper headers",
         {{"top/tests/t.cpp", "#include \"top/top.h\"\n#include \"base/base.h\"\n#include \"Helper.h\"\n"},
          {"top/tests/Helper.h", "#pragma once\n"}},
         "target top_tests EXECUTABLE top\nfile top_tests top/tests/t.cpp\ndep top_tests PRIVATE top\n"
         "dep top_tests PRIVATE mid\n",
         nullptr},
        {"a test's undeclared include counts too",
         {{"top/tests/t.cpp", "#include \"kit/kit.h\"\n"}},
         "target top_tests EXECUTABLE top\nfile top_tests top/tests/t.cpp\ndep top_tests PRIVATE top\n",
         "top_tests includes platform/kit/kit.h of kit"},
        {"a header that belongs to no target", {{"mid/mid.cpp", "#include \"stray/stray.h\"\n"}, {"stray/stray.h", ""}},
         "", "stray/stray.h belongs to no target"},
        {"a Qt include in a header of the platform that others include",
         {{"platform/kit/kit.h", "#include <QString>\n"}, {"top/top.cpp", "#include \"kit/kit.h\"\n"}},
         "dep top PRIVATE kit\n", "platform/kit/kit.h:1: Qt include <QString> in a header that top/top.cpp includes"},
        {"a private Qt header reached through another platform header",
         {{"platform/kit/kit.h", "#include \"kit/kit_qt.h\"\n"}, {"top/top.cpp", "#include \"kit/kit.h\"\n"}},
         "dep top PRIVATE kit\n", "platform/kit/kit_qt.h:1: Qt include <QWidget> in a header that top/top.cpp includes"},
        {"a private Qt header of the platform included outside it",
         {{"top/top.cpp", "#include \"kit/kit_qt.h\"\n"}}, "dep top PRIVATE kit\n",
         "platform/kit/kit_qt.h:1: Qt include <QWidget> in a header that top/top.cpp includes"},
        {"a Qt include outside the platform", {{"top/top.cpp", "#include \"top/top.h\"\n  #  include <QtCore/QObject>\n"}},
         "", "top/top.cpp:2: Qt include"},
        {"a cycle among libraries", {}, "dep base PRIVATE top\n", "cycle: base -> top -> mid -> base"},
        {"a window-free library that links the toolkit", {}, "dep mid PRIVATE kit\n",
         "top links the window toolkit: top -> mid -> kit -> Qt6::Widgets"},
        {"an engine that links the toolkit through a library",
         {{"step_engine/e.cpp", ""}},
         "target step_engine STATIC_LIBRARY step_engine\nfile step_engine step_engine/e.cpp\n"
         "dep step_engine PRIVATE kit\n",
         "step_engine links the window toolkit: step_engine -> kit -> Qt6::Widgets"},
    };
    for (const Case& c : cases) {
        // Adds the case's description to any failure message, as all cases share the same
        // assertions.
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems = RunCase(c);
        if (!c.problem) {
            EXPECT_THAT(problems, testing::IsEmpty());
            continue;
        }
        // Ends the whole test if nothing was found, because front() on an empty vector is
        // undefined; later cases then do not run.
        ASSERT_FALSE(problems.empty());
        // Only the first problem is compared, and the order of the passes matters. With "dep top
        // PRIVATE kit" added, top also reaches Qt6::Widgets and breaks the window-free rule, but
        // that problem comes after the include problems, so the Qt include is still the one in
        // front.
        EXPECT_THAT(problems.front(), HasSubstr(c.problem));
    }
}
