#include "core/xIniSettings.h"
#include "core/xWorkerPool.h"

#include "testsupport.h"
#include "win32/win32.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <algorithm>
#include <filesystem>

using kst::test::ReadText;
using kst::test::TempDir;
using kst::test::WriteText;
using xvt::seam::Texts;
using G = xvt::Gravity;
using Strings = std::vector<std::string>;

namespace {

// The exact bytes a new settings file must have, including the blank after taskel400.exe and the
// empty lines between sections. The numbers of each approximation stand on the line after their
// key.
const char* kDefaults =
    "[EDITOR]\n"
    "Name=taskel400.exe \n"
    "\n"
    "[PROJECTS]\n"
    "\n"
    "[CDI]\n"
    "Unresolved Color(WHITE,BLUE,GRAY,GREEN,LTGRAY)=WHITE\n"
    "Default filename extension for CDI ASCII file (DOC)=DOC\n"
    "Inspect input for correct amplitudes scale (Yes,No)=No\n"
    "Acceptable amplitude scale deviation level=10\n"
    "Geosoft database user=SUPER\n"
    "\n"
    "[SYSTEM]\n"
    "Font Family(SYSTEM,COURIER,HELVETICA,TIMES)=SYSTEM\n"
    "Font Style(NONE,BOLD,ITALIC)=BOLD\n"
    "Font Size=10\n"
    "Lines Order(LINE_LOCATION_FROM_ORIGIN,DECREASING_LINE_NUMBER,INCREASING_LINE_NUMBER,INCREASING_OFFSET)="
    "LINE_LOCATION_FROM_ORIGIN\n"
    "\n"
    "[APPROX]\n"
    "ThinSheet(TxRx,..,TzRz)=\n"
    "0 0 0 0 0 0 4 0 3\n"
    "HalfSpace(TxRx,..,TzRz)=\n"
    "0 0 0 0 0 0 2.5 0 1.5\n"
    "Number_of_extra_taus=2\n"
    "[DYNAMIC CONTROLS]\n"
    "Title=\n"
    "Command=\n"
    "\n";

// Gives each test its own folder, so no settings file carries over from one test to the next.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        xvt::fsys::SetStartupDir(t.path().string());
        // The editor command lives outside the settings object, so a test that loaded another one
        // would pass it on to the next.
        EditorCommand() = "taskel400.exe ";
        ini = t.file("Kestrane.INI");
    }
    void TearDown() override {
        // Some tests end with their settings still loaded and others have deleted them already, so
        // this call must also work when there are none. It runs while the temporary folder still
        // exists, because deleting writes the file.
        DeleteSettings();
        kst::win32::SetProgramStarter({});
    }
    // The defaults with one line replaced.
    static std::string with(const std::string& from, const std::string& to) {
        std::string s = kDefaults;
        // Replaces the first occurrence. The text must occur in the defaults: otherwise find gives
        // npos and replace throws std::out_of_range.
        s.replace(s.find(from), from.size(), to);
        return s;
    }

    TempDir t;
    std::string ini;
};

} // namespace

TEST_F(Settings, DefaultsAreWrittenAndReadBack) {
    CreateSettings();
    EXPECT_TRUE(Texts(G::Error).empty());   // no file: defaults, no message
    // Deleting is what writes the file; here it creates it from the defaults.
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), kDefaults);

    CreateSettings();
    xIniSettings* s = GetSettings();
    EXPECT_TRUE(Texts(G::Error).empty());
    // Index 2 is the HalfSpace row. 107 and 109 pick its seventh and ninth numbers: in "0 0 0 0 0
    // 0 2.5 0 1.5" these are 2.5 and 1.5.
    EXPECT_EQ(s->GetApproximation(2)(107), 2.5f);
    EXPECT_EQ(s->GetApproximation(2)(109), 1.5f);
    EXPECT_EQ(s->GetApproximation(1)(107), 4.0f);
    // Indexes 0 and 1 share one object, the ThinSheet row.
    EXPECT_EQ(&s->GetApproximation(0), &s->GetApproximation(1));
    EXPECT_EQ(s->GetFont().GetFamily(), "system");
    // Styles count from 0 in the order of the key's list NONE, BOLD, ITALIC, so BOLD is 1.
    EXPECT_EQ(s->GetFont().GetStyle(), 1);
    EXPECT_EQ(s->GetNumberOfExtraTaus(), 2);
    // With title and command both empty there is no user command object at all, rather than an
    // empty one.
    EXPECT_EQ(s->GetUserCommand(), nullptr);
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), kDefaults);
}

TEST_F(Settings, ChangedValuesRoundTrip) {
    std::string text = with("[PROJECTS]\n", "[PROJECTS]\nProject1=C:\\A\\ONE.PAR\nProject2=/b/TWO.PAR\n");
    // The counts in these replacements are the lengths of the texts searched for and must change
    // with them. The leading "=" in "=WHITE" or "=SYSTEM" picks the value and not the same word in
    // the key's list of choices.
    text.replace(text.find("Name=taskel400.exe "), 19, "Name=C:\\EDIT\\DESC.EXE ");
    text.replace(text.find("=WHITE"), 6, "=LTGRAY");
    text.replace(text.find("(Yes,No)=No"), 11, "(Yes,No)=YES");
    text.replace(text.find("=SYSTEM"), 7, "=COURIER");
    text.replace(text.find("Font Size=10"), 12, "Font Size=19");
    text.replace(text.find("=LINE_LOCATION_FROM_ORIGIN"), 26, "=INCREASING_OFFSET");
    text.replace(text.find("0 0 0 0 0 0 4 0 3"), 17, "1 2\n3 4 5 6 7 8 9.5");
    text.replace(text.find("Title=\nCommand="), 15, "Title=Tool\nCommand=tool --x");
    WriteText(ini, text);
    CreateSettings();
    xIniSettings* s = GetSettings();
    EXPECT_TRUE(Texts(G::Error).empty()) << Texts(G::Error)[0];
    EXPECT_EQ(EditorCommand(), "C:\\EDIT\\DESC.EXE ");   // the trailing blank is kept
    ASSERT_EQ(s->GetRecentProjects().entries(), 2u);
    EXPECT_EQ(*dynamic_cast<RWCollectableString*>(s->GetRecentProjects()[1]), "/b/TWO.PAR");
    EXPECT_EQ(s->GetUnresolvedColor(), kIniLtGray);
    EXPECT_EQ(s->GetInspectAmplitudes(), 1);
    EXPECT_EQ(s->GetFont().GetFamily(), "courier");
    EXPECT_EQ(s->GetFont().GetSize(), 19);
    // Unlike the font styles, line orders count from 1: INCREASING_OFFSET is the fourth in its
    // list.
    EXPECT_EQ(s->GetLinesOrder(), 4);
    EXPECT_EQ(s->GetApproximation(1)(109), 9.5f);   // numbers run across line ends
    ASSERT_NE(s->GetUserCommand(), nullptr);
    EXPECT_EQ(s->GetUserCommand()->command, "tool --x");
    // Writes the file, loads what was written and writes it once more, so the checks below see
    // values that survived the program's own format and not just the planted text.
    DeleteSettings();
    CreateSettings();
    DeleteSettings();
    std::string again = ReadText(ini);
    EXPECT_NE(again.find("Project2=/b/TWO.PAR\n"), std::string::npos);
    // The row planted on two lines comes back on one, and the YES planted above comes back in the
    // list's spelling, Yes.
    EXPECT_NE(again.find("\n1 2 3 4 5 6 7 8 9.5\n"), std::string::npos);
    EXPECT_NE(again.find("(Yes,No)=Yes\n"), std::string::npos);
    EXPECT_NE(again.find("Name=C:\\EDIT\\DESC.EXE \n"), std::string::npos);
}

TEST_F(Settings, ValuesOutsideTheListsFallBack) {
    struct Case {
        const char* from;
        const char* to;
        std::int32_t size;
        COLOR colour;
        std::int16_t inspect;
    } cases[] = {
        {"Font Size=10", "Font Size=3", 12, kIniWhite, 0},
        {"Font Size=10", "Font Size=20", 12, kIniWhite, 0},
        {"=WHITE", "=white", 10, kIniBlue, 0},
        {"=WHITE", "=PINK", 10, kIniBlue, 0},
        {"(Yes,No)=No", "(Yes,No)=yEs", 10, kIniWhite, 1},
    };
    // The fallbacks are not the defaults: a font size out of range gives 12 where the default is
    // 10, and an unknown colour gives blue where the default is white. Colours are matched with
    // their case, Yes and No without it. None of this posts a message.
    for (const auto& c : cases) {
        WriteText(ini, with(c.from, c.to));
        CreateSettings();
        EXPECT_EQ(GetSettings()->GetFont().GetSize(), c.size) << c.to;
        EXPECT_EQ(GetSettings()->GetUnresolvedColor(), c.colour) << c.to;
        EXPECT_EQ(GetSettings()->GetInspectAmplitudes(), c.inspect) << c.to;
        DeleteSettings();
    }
    EXPECT_TRUE(Texts(G::Error).empty());
}

TEST_F(Settings, MissingSectionsAndKeysAreReported) {
    WriteText(ini, "[EDITOR]\r\nName=C:\\EDIT\\DESC.EXE \r\n");
    CreateSettings();
    EXPECT_EQ(EditorCommand(), "C:\\EDIT\\DESC.EXE ");
    // One warning for each section that is absent, in the order of the default file. [EDITOR] is
    // read in spite of its CR LF line ends.
    EXPECT_EQ(Texts(G::Error), (Strings{"WARNING: Initialization file is incorrect in [PROJECTS].",
                                        "WARNING: Initialization file is incorrect in [CDI].",
                                        "WARNING: Initialization file is incorrect in [SYSTEM].",
                                        "WARNING: Initialization file is incorrect in [APPROX].",
                                        "WARNING: Initialization file is incorrect in [DYNAMIC CONTROLS]."}));
    DeleteSettings();

    // A missing key fails its section; the next section still finds its header.
    xvt::seam::ClearPosted();
    // The key taken out stands between the colour and the deviation level, so the failure comes in
    // the middle of [CDI].
    std::string text = with("Inspect input for correct amplitudes scale (Yes,No)=No\n", "");
    text = text.replace(text.find("=WHITE"), 6, "=GREEN");
    WriteText(ini, text);
    CreateSettings();
    EXPECT_EQ(Texts(G::Error), (Strings{"WARNING: Initialization file is incorrect in [CDI]\n"
                                        "Inspect input for correct amplitudes scale (Yes,No)=."}));
    EXPECT_EQ(GetSettings()->GetUnresolvedColor(), kIniGreen);   // taken before the failure
    EXPECT_EQ(GetSettings()->GetDeviationLevel(), 10.0f);        // default after it
    EXPECT_EQ(GetSettings()->GetFont().GetStyle(), 1);
}

// The database user is the last key of [CDI]; files from before it read
// without a warning and get it after the deviation level.
TEST_F(Settings, TheDatabaseUserIsReadAndAddedWhenMissing) {
    WriteText(ini, with("Geosoft database user=SUPER\n", "Geosoft database user=surveyor\n"));
    CreateSettings();
    EXPECT_EQ(GetSettings()->GetDatabaseUser(), "surveyor");
    DeleteSettings();
    // The user's name is written back as read, so a loaded value is not replaced by the default.
    EXPECT_EQ(ReadText(ini), with("Geosoft database user=SUPER\n", "Geosoft database user=surveyor\n"));

    const std::string older = with("Geosoft database user=SUPER\n", "");
    WriteText(ini, older);
    CreateSettings();
    EXPECT_TRUE(Texts(G::Error).empty());
    EXPECT_EQ(GetSettings()->GetDatabaseUser(), "SUPER");
    // Looking for the absent last key of [CDI] runs into the next section, whose header must not
    // be used up by the search.
    EXPECT_EQ(GetSettings()->GetFont().GetSize(), 10);   // [SYSTEM] still found
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), kDefaults);
}

// [SYSTEM]'s optional thread count: read after the line order and kept as
// written; without it (or with 0) the steps take the machine's cores.
TEST_F(Settings, TheThreadCountIsReadWhenGiven) {
    // The line end in this text picks the value: in the key's list of choices the same word is
    // followed by a comma.
    const std::string order = "LINE_LOCATION_FROM_ORIGIN\n";
    const std::string given = with(order, order + "Threads=3\n");
    WriteText(ini, given);
    CreateSettings();
    EXPECT_TRUE(Texts(G::Error).empty());
    EXPECT_EQ(GetSettings()->GetThreads(), 3);
    EXPECT_EQ(kst::GetWorkerThreadsSetting(), 3);
    EXPECT_EQ(GetSettings()->GetApproximation(1)(107), 4.0f);   // [APPROX] still found
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), given);

    // The second load comes after a count of 3 and must set the pool back to 0. No Threads line is
    // added to a file that had none.
    WriteText(ini, kDefaults);
    CreateSettings();
    EXPECT_EQ(GetSettings()->GetThreads(), 0);
    EXPECT_EQ(kst::GetWorkerThreadsSetting(), 0);
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), kDefaults);
}

TEST_F(Settings, RecentProjects) {
    std::string list;
    for (int i = 1; i <= 7; ++i) list += "Project" + std::to_string(i) + "=/p/P" + std::to_string(i) + ".PAR\n";
    WriteText(ini, with("[PROJECTS]\n", "[PROJECTS]\n" + list));
    CreateSettings();
    RWOrdered& r = *GetRecentProjects();
    EXPECT_EQ(r.entries(), 5u);   // kept at five on reading
    auto at = [&r](std::size_t i) { return std::string(dynamic_cast<RWCollectableString&>(*r[i]).data()); };
    // Naming a project already listed moves it to the front without a second entry: P1 P2 P3 P4 P5
    // becomes P3 P1 P2 P4 P5.
    AddRecentProject("/p/P3.PAR");
    EXPECT_EQ(at(0), "/p/P3.PAR");
    EXPECT_EQ(r.entries(), 5u);
    // A new project pushes the last one out: the list becomes NEW P3 P1 P2 P4, and P5 is gone.
    AddRecentProject("/p/NEW.PAR");
    EXPECT_EQ(at(0), "/p/NEW.PAR");
    EXPECT_EQ(at(4), "/p/P4.PAR");   // the oldest went
    EXPECT_EQ(r.entries(), 5u);
    DeleteSettings();
    EXPECT_EQ(ReadText(ini).find("Project6="), std::string::npos);

    // A two-digit number does not fit the key form Project#, so [PROJECTS] fails with an empty
    // list while the sections after it are still read.
    WriteText(ini, with("[PROJECTS]\n", "[PROJECTS]\nProject10=/p/X.PAR\n"));
    xvt::seam::ClearPosted();
    CreateSettings();
    EXPECT_EQ(Texts(G::Error), (Strings{"WARNING: Initialization file is incorrect in [PROJECTS]\nProject#=."}));
    EXPECT_EQ(GetRecentProjects()->entries(), 0u);
    EXPECT_EQ(GetSettings()->GetDeviationLevel(), 10.0f);
}

TEST_F(Settings, LauncherStartsAnArgumentVectorAndOffersAnotherProgram) {
    std::vector<Strings> started;
    unsigned answer = kst::win32::kStarted;
    kst::win32::SetProgramStarter([&](const Strings& argv) {
        started.push_back(argv);
        return answer;
    });
    LaunchEditor("\"my editor\" --flag ", "/data/a b\"c.DSC");
    ASSERT_EQ(started.size(), 1u);
    // Quotes in the command group words and are dropped, while the file name is passed on as one
    // argument with its own blank and quote untouched.
    EXPECT_EQ(started[0], (Strings{"my editor", "--flag", "/data/a b\"c.DSC"}));

    answer = kst::win32::kAccessDenied;   // other failures end quietly
    LaunchEditor("ed.exe ", "x.dsc");
    EXPECT_EQ(xvt::seam::PostedMessages().size(), 0u);

    answer = kst::win32::kFileNotFound;
    const int beeps = xvt::test::BeepCount();
    // The replies are queued before the call because the launcher asks within it: first the answer
    // 0 to the question, then the file picked.
    xvt::seam::QueueAnswer(0);
    xvt::seam::QueueFile(t.file("my tools/ED.EXE"));
    LaunchEditor("missing.exe ", "x.dsc");
    EXPECT_TRUE(xvt::seam::WasPosted(G::Ask, "Select the module to execute?"));
    EXPECT_EQ(xvt::test::BeepCount(), beeps + 1);
    // One start from the first call, one from the second and two from this one: the missing
    // program and the chosen one. The chosen one is answered with "file not found" as well, yet
    // there is no further question or start.
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started[2], (Strings{"missing.exe", "x.dsc"}));
    std::string chosen = t.path().string() + "/my tools\\ED.EXE";
    EXPECT_EQ(started[3], (Strings{chosen}));   // started without the descriptor
    // The chosen path has a blank in it, so it is kept in quotes; splitting the stored command
    // must give the path back as a single argument.
    EXPECT_EQ(EditorCommand(), "\"" + chosen + "\" ");
    EXPECT_EQ(kst::win32::SplitCommandLine(EditorCommand().view()), (Strings{chosen}));

    answer = kst::win32::kPathNotFound;
    xvt::seam::QueueAnswer(1);   // "No"
    LaunchEditor("missing.exe ");
    // One more start than before: after "No" nothing else is tried.
    EXPECT_EQ(started.size(), 5u);
}

// Writing back changes only what was understood: a mistyped key, the keys
// the reader did not reach after it and lines of the user's own stay where
// they were, byte for byte.
TEST_F(Settings, LinesThatWereNotUnderstoodAreKeptInPlace) {
    std::string text = "; the user's own note\n" + with("Font Style(NONE,BOLD,ITALIC)=BOLD\nFont Size=10\n",
                                                          "Font Styel(NONE,BOLD,ITALIC)=ITALIC\nFont Size=14\n");
    text.replace(text.find("LINE_LOCATION_FROM_ORIGIN\n"), 26, "INCREASING_OFFSET\n");
    // A replacement of length 0 inserts the note before the header.
    text.replace(text.find("[APPROX]"), 0, "# kept between sections\n");
    text.replace(text.find("Name=taskel400.exe \n"), 20, "Name=edit.exe\r\n");   // its own line ends
    WriteText(ini, text);
    CreateSettings();
    EXPECT_EQ(Texts(G::Error), Strings{"WARNING: Initialization file is incorrect in [Font]\n"
                                       "Font Style(NONE,BOLD,ITALIC)=."});
    // The file says 14, but reading stopped at the mistyped style key above it. The size in memory
    // is therefore the default, while the line in the file must stay at 14.
    EXPECT_EQ(GetSettings()->GetFont().GetSize(), 10);   // not reached: the default
    AddRecentProject("/p/NEW.PAR");
    EditorCommand() = "other.exe";
    DeleteSettings();
    // Two changes are expected. The editor line is written anew and takes a plain LF in place of
    // its CR LF, and the new project goes in directly below its header. The font and line order
    // lines stay as planted, although the values in memory differ.
    std::string expected = text;
    expected.replace(expected.find("Name=edit.exe\r\n"), 15, "Name=other.exe\n");
    expected.replace(expected.find("[PROJECTS]\n"), 11, "[PROJECTS]\nProject1=/p/NEW.PAR\n");
    EXPECT_EQ(ReadText(ini), expected);

    // A section missing from the file is added at its end; nothing else moves.
    std::string shorter = kDefaults;
    shorter.erase(shorter.find("[DYNAMIC CONTROLS]"));
    // The stray line falls at the end of [PROJECTS] and must stay there without disturbing the
    // sections that follow.
    shorter.insert(shorter.find("[CDI]"), "Stray line\n");
    WriteText(ini, shorter);
    xvt::seam::ClearPosted();
    CreateSettings();
    DeleteSettings();
    EXPECT_EQ(ReadText(ini), shorter + "[DYNAMIC CONTROLS]\nTitle=\nCommand=\n\n");
}

// A settings file that is there but cannot be read is reported once and
// left as it is: the defaults never replace it.
TEST_F(Settings, AFileThatCannotBeReadIsReportedAndNotWritten) {
    std::string text = with("Font Size=10", "Font Size=14");
    WriteText(ini, text);
    {
        kst::test::Unreadable locked(ini);
        CreateSettings();
        EXPECT_EQ(GetSettings()->GetFont().GetSize(), 10);
        // Writing is refused because the file was there and could not be read; otherwise the
        // defaults in memory would replace the user's settings.
        EXPECT_FALSE(GetSettings()->Write());
        DeleteSettings();
    }
    // One message in total, although loading, Write and DeleteSettings all met the same file.
    EXPECT_EQ(Texts(G::Error), Strings{ini + ": Permission denied"});
    EXPECT_EQ(ReadText(ini), text);

    std::filesystem::remove(ini);
    // A folder under the file's name cannot be read as settings either, and it must survive
    // DeleteSettings.
    std::filesystem::create_directory(ini);
    xvt::seam::ClearPosted();
    CreateSettings();
    DeleteSettings();
    EXPECT_EQ(Texts(G::Error), Strings{ini + ": Is a directory"});
    EXPECT_TRUE(std::filesystem::is_directory(ini));
}

// Two programs writing the settings file at the same instant, many times:
// whoever reads it meanwhile finds one whole version, never a torn one.
TEST_F(Settings, TwoProgramsWritingAtOnceLeaveAWholeFile) {
    WriteText(ini, kDefaults);
    // The versions a reader may find. The text replaced includes the blank after the program name,
    // since the children set their command without one.
    const std::vector<std::string> versions{kDefaults, with("Name=taskel400.exe ", "Name=prog0"),
                                            with("Name=taskel400.exe ", "Name=prog1")};
    int torn = 0;
    const bool ok = kst::test::AtOnceInChildProcesses(
        2,
        [](int k) {
            CreateSettings();
            EditorCommand() = "prog" + std::to_string(k);
            bool written = true;
            // Write stands first so that it still runs after an earlier failure; with the operands
            // swapped, && would skip it.
            for (int i = 0; i < 200; ++i) written = GetSettings()->Write() && written;
            return written;
        },
        [&] {
            // Reads the file while the children write. A reading that equals none of the three
            // versions is counted as torn.
            for (int i = 0; i < 400; ++i) {
                const std::string now = ReadText(ini);
                if (std::find(versions.begin(), versions.end(), now) == versions.end()) ++torn;
            }
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(torn, 0);
    // The search starts past the defaults: at the end the file must be the work of one of the two
    // programs.
    EXPECT_NE(std::find(versions.begin() + 1, versions.end(), ReadText(ini)), versions.end());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.path())) ++files;
    // The settings file must be alone in the folder, with no working copies left behind by either
    // program.
    EXPECT_EQ(files, 1u);
}
