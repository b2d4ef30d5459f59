// The settings file "Kestrane.INI" in the start-up folder, read when the
// one settings object is created at program start and written back whole
// when it is deleted at shut-down; and the launcher of the external
// descriptor editor and of the user command.
//
// The file is text: sections in a fixed order ([EDITOR], [PROJECTS], [CDI],
// [SYSTEM], [APPROX], [DYNAMIC CONTROLS]), each key on the next non-empty
// line, the value being the rest of the line after the key. A missing
// section or key is reported and leaves its values at their defaults. The
// last key of [CDI], the database user, may be missing (files written
// before it existed): it is then added after the key before it.
//
// Writing back changes only the lines that were understood: every other
// line (comments, a mistyped key and whatever the reader did not reach
// after it) stays where it was, and a section missing from the file is
// added at its end. A file that is there but cannot be read is reported
// once and never written.
#pragma once

#include "numeric/FloatArray.h"
#include "powerpp/boss.h"
#include "powerpp/font.h"
#include "rw/collstr.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_type.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class xDoc;

// The one user-defined command of the start-up window.
struct xUserCommand {
    RWCString title;
    RWCString command;
};

// Colours of the [CDI] section.
inline constexpr COLOR kIniWhite = 0x0BFFFFFF;
inline constexpr COLOR kIniBlue = 0x030000FF;
inline constexpr COLOR kIniGray = 0x09808080;
inline constexpr COLOR kIniGreen = 0x0200FF00;
inline constexpr COLOR kIniLtGray = 0x0AC0C0C0;

class xIniSettings : public CBoss {
public:
    // Sets the defaults and reads the file.
    xIniSettings();
    // Writes the file back.
    ~xIniSettings() override;
    xIniSettings(const xIniSettings&) = delete;
    xIniSettings& operator=(const xIniSettings&) = delete;

    // The whole file, replaced through a temporary file; false when it
    // could not be written (nothing is shown) or was not read because it
    // could not be.
    virtual bool Write();
    virtual bool Read();

    const RWCString& GetFileName() const { return fileName_; }
    RWOrdered& GetRecentProjects() { return projects_; }
    // Moves an entry equal to the path to the front, or puts a copy there
    // (dropping the last entry when there are more than five).
    void AddRecentProject(const RWCString& path);
    // The user command, or null when it has no title.
    const xUserCommand* GetUserCommand() const { return user_.title.isNull() ? nullptr : &user_; }
    // Starts the configured command when the title is the configured one.
    void RunUserCommand(const RWCString& title);
    // The half-space coefficients for type 2, the thin-sheet ones for any
    // other type; indexed by component id 101..109.
    const FloatArray& GetApproximation(int type) const { return type == 2 ? halfSpace_ : thinSheet_; }

    // Family "system", "times", "helvetica" or "courier"; style bits 1 bold,
    // 2 italic.
    CFont GetFont() const { return font_; }
    COLOR GetUnresolvedColor() const { return unresolvedColor_; }
    std::int32_t GetLinesOrder() const { return linesOrder_; }
    RWCString GetCdiAsciiExtension() const { return cdiExtension_; }
    std::int16_t GetInspectAmplitudes() const { return inspectAmplitudes_; }
    float GetDeviationLevel() const { return deviationLevel_; }
    // The account the Geosoft database output opens the database with
    // ("SUPER" unless the [CDI] section names another).
    RWCString GetDatabaseUser() const { return databaseUser_; }
    std::int32_t GetNumberOfExtraTaus() const { return extraTaus_; }
    // [SYSTEM]'s optional "Threads=": the threads the steps compute on (0:
    // the machine's cores; the environment variable KESTRANE_THREADS comes
    // first, see core/xWorkerPool.h).
    std::int32_t GetThreads() const { return threads_; }

    // The number of recent projects kept.
    static constexpr std::size_t kMaxProjects = 5;

private:
    class Reader;
    // What a line (or the numbers of a row) the reader understood is
    // written back as.
    enum class Slot {
        Name, Projects, DropLine, Colour, Extension, Inspect, Deviation, DbUser, Family, Style, Size, Order,
        ThinRow, HalfRow, Taus, Title, Command
    };
    // The bytes [begin, end) of the file that the reader took for a slot.
    struct Span {
        long begin;
        long end;
        Slot slot;
    };
    static constexpr int kSections = 6;
    std::string slotText(Slot slot) const;
    std::string sectionText(int section) const;
    std::string fileText() const;

    // The file as read and what of it was understood; lines that were not
    // are written back as they were.
    bool haveFile_ = false;
    bool unreadable_ = false;
    std::string original_;
    std::vector<Span> understood_;
    bool sectionFound_[kSections] = {};

    RWCString fileName_ = "Kestrane.INI";
    RWOrdered projects_;
    CFont font_{"system", 1, 10};
    COLOR unresolvedColor_ = kIniWhite;
    std::int32_t linesOrder_ = 0;
    RWCString cdiExtension_ = "DOC";
    std::int16_t inspectAmplitudes_ = 0;
    float deviationLevel_ = 10.0f;
    RWCString databaseUser_ = "SUPER";
    FloatArray thinSheet_;
    FloatArray halfSpace_;
    std::int32_t extraTaus_ = 2;
    std::int32_t threads_ = 0;
    xUserCommand user_;
};

// The one settings object: created at program start, deleted (and so
// written back) at shut-down.
xIniSettings* GetSettings();
void CreateSettings();
void DeleteSettings();
// The recent projects of the settings object, or null without one.
RWOrdered* GetRecentProjects();
void AddRecentProject(const RWCString& path);
void AddRecentProjectSpec(const FILE_SPEC& spec);

// The command that starts the external descriptor editor; it outlives the
// settings object. Initially "taskel400.exe ".
RWCString& EditorCommand();

// Starts a program without waiting for it: the command is split once into
// words (blanks separate, double quotes group) and, when given, the
// argument follows as one more word; no shell sees either. When the program
// or its folder is not found the user may pick another program ("Module
// Selection"), which becomes the editor command and is started without
// arguments.
void LaunchEditor(const RWCString& command, const RWCString& argument = RWCString());
