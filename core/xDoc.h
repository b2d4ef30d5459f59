// xDoc: the document base of every class that lives in one file (the EM
// system descriptor, the multi-files, the parameter containers, the settings
// file, reports and exports).
//
// A document names its file by a toolkit file specification (directory,
// name, type) and owns one file connection: a file buffer with an input and
// an output stream on it that share one file position. Load and Store read
// or write the whole document through the virtual Read and Write that each
// file class overrides; binary formats use the raw and positioned access.
//
// Paths: a directory is kept as the platform's directory text; the file name
// is taken from a path after its last separator ('/' or '\').
#pragma once

#include "powerpp/document.h"
#include "rw/cstring.h"
#include "rw/replace.h"
#include "xvt/xvt_type.h"

#include <cstddef>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>

class CApplication;

class xDoc : public CDocument {
public:
    // A document of the running application (id: its number of documents
    // + 1), registered with it.
    xDoc();
    // Copies the name, type, flags and prompts; the copy starts closed, with
    // the toolkit's default directory.
    xDoc(const xDoc& other);
    xDoc& operator=(const xDoc&) = delete;
    ~xDoc() override;

    // --- naming ---
    void SetBinary(int flag) { binary_ = flag; }
    bool IsBinary() const { return binary_ == 1; }
    bool IsReadOnly() const { return readOnly_; }
    // Stores the name; a short extension (at most four characters from the
    // last '.', the dot included) also becomes the type.
    void SetFileName(const RWCString& name);
    void SetFileType(const RWCString& type);
    void SetDirectory(const DIRECTORY& dir);
    void SetFileSpec(const FILE_SPEC& spec);
    // The same for a pointer; null changes nothing.
    void SetFileSpec(const FILE_SPEC* spec) {
        if (spec) SetFileSpec(*spec);
    }
    void SetFile(const RWCString& name, const DIRECTORY* dir, const RWCString& type);
    void SetPath(const RWCString& path);
    RWCString GetFileName() const;
    RWCString GetFileType() const;
    RWCString GetFullPath() const;
    // Copies directory, name and type into spec.
    void GetFileSpec(FILE_SPEC* spec) const;
    using CDocument::GetFileSpec;
    const FILE_SPEC* GetFileSpecPtr() const { return spec(); }
    RWCString GetDirectoryText() const;

    // --- opening and closing ---
    // Opens the file for reading (and writing, when this user may). A
    // missing file is warned about; one that exists but cannot be opened (no
    // permission, a folder under its name) is reported as "<file>: <reason>".
    bool OpenForInput(const FILE_SPEC* spec = nullptr);
    bool Open(const RWCString& name, const DIRECTORY* dir, const RWCString& type);
    bool OpenPath(const RWCString& path);
    // Creates the file, or empties it when it exists.
    bool OpenForOutput(const FILE_SPEC* spec = nullptr);
    bool Create(const RWCString& name, const DIRECTORY* dir, const RWCString& type);
    bool Recreate() { return OpenForOutput(); }
    // The file dialogs on the document's specification (an empty prompt
    // means the stored one; a given directory is where they start): on a
    // chosen file the document opens it for input or output; false when
    // the user cancels.
    bool OpenDialog(const RWCString& prompt = RWCString(), const DIRECTORY* dir = nullptr);
    bool SaveAsDialog(const RWCString& prompt = RWCString(), const DIRECTORY* dir = nullptr);
    // The save dialog alone: the chosen file becomes the document's file,
    // which is neither opened nor emptied (a writer that replaces it whole
    // later leaves it as it was when it fails); false when the user cancels.
    bool ChooseSaveFile(const RWCString& prompt = RWCString(), const DIRECTORY* dir = nullptr);
    // False when the file's last buffered bytes could not be written out.
    bool Close();
    bool IsOpen() const;
    void RemoveFile();

    // --- replacing the file on commit ---
    // Opens a new, uniquely named temporary file in the folder of the target
    // (spec, or the document's own specification) for output; positioned
    // writes work as with OpenForOutput. The target stays as it was until
    // CommitReplace. False (and the error reported naming the file) when the
    // temporary file cannot be made.
    bool OpenForReplace(const FILE_SPEC* spec = nullptr);
    // Flushes, syncs and closes the temporary file and renames it over the
    // target, which keeps its permissions. False when any step fails, or
    // when any write since the replacement was opened failed (even one whose
    // stream state was cleared since): the temporary file is removed, the
    // target stays as it was and the error is reported naming the file.
    bool CommitReplace();
    // The first half of CommitReplace, for files committed as one set:
    // flushes, closes and syncs the temporary file, reporting a failure
    // naming the file (the replacement is then abandoned). CommitReplace
    // afterwards only renames it over the target.
    bool PrepareCommit();
    // Removes the temporary file; the target stays as it was. Close() and
    // the destructor do the same for a replacement not committed.
    void AbandonReplace();
    bool IsReplacing() const { return !replaceTarget_.empty(); }

    // --- whole-document access ---
    // Opens when needed, reads from position 0 through Read and closes.
    bool Load();
    // Writes the whole document through Write as a replacement
    // (OpenForReplace, CommitReplace, silently), so a failed write leaves
    // the old file whole; an open document is closed first.
    bool Store();
    // The document body; false (or a failed stream) makes Load/Store fail.
    virtual bool Read() { return true; }
    virtual bool Write() { return true; }

    // --- stream access ---
    std::ostream* GetStream() { return out_.get(); }
    std::istream* GetInStream() { return in_.get(); }
    void Flush();
    RWCString ReadLine();
    // Writes nothing for a read-only document; answers the output stream
    // (null when there is none).
    std::ostream* WriteBytes(const void* p, std::size_t n);
    std::istream* ReadBytes(void* p, std::size_t n);
    long TellP();
    long TellG();
    long GetPosition() { return TellP(); }
    long GetReadPosition() { return TellG(); }
    void SeekP(long pos, std::ios_base::seekdir mode = std::ios_base::beg);
    void SeekG(long pos, std::ios_base::seekdir mode = std::ios_base::beg);
    // Positions at the end of the file and answers that position; 0 when
    // the document is not open.
    long SeekToEnd();
    // Opens when needed, clears the stream states and positions at 0.
    void Rewind();
    // Clears the stream states; a write that failed stays recorded (see
    // HasWriteFailed).
    void ClearState();
    bool IsGood() const;
    // True when a write to the open file failed since it was opened:
    // flushing, positioning and the writes themselves are watched, so a
    // failure is kept whatever the stream states say later.
    bool HasWriteFailed() const;
    // Records a write failure that a stream showed (errno as it stands), so
    // that a replacement is refused at its commit whatever happens between.
    void NoteWriteFailure();
    bool CanWrite() const;

    // --- file queries ---
    bool FileExists() const;
    // Size in bytes, 0 when missing. An open document is closed for the
    // query and opened again for input (new streams, position 0); a
    // replacement answers the size of what was written so far and stays
    // open.
    long GetFileSize();
    // The change stamp of the file: its modification time, local, to the
    // nanosecond ("YYYY-MM-DD HH:MM:SS.nnnnnnnnn"); empty when missing.
    RWCString GetFileDate() const;

    // --- File menu and closing ---
    // Binary documents are not printed: a warning and false.
    BOOLEAN DoPrint() override;
    // Stores the document (through DoSaveAs when its file does not exist
    // yet); clears the needs-saving flag on success. A failure is reported
    // naming the file, which stays as it was.
    BOOLEAN DoSave() override;
    // Chooses a file, retitles the document's windows with its name and
    // saves.
    BOOLEAN DoSaveAs() override;
    // Chooses a file, loads it and builds the document's window; false,
    // and no window, when the file is not chosen or does not read.
    BOOLEAN DoOpen() override;
    // Save As while the document needs saving, Save when its file also
    // exists, Print Setup and Print for an existing text file.
    void UpdateMenus(CMenuBar* menuBar) override;
    // The last window of a changed document asks whether to save first.
    BOOLEAN CloseWindow(CWindow* window) override;
    // Closes every window without asking; false when one refuses.
    BOOLEAN CloseAll() override;

    const RWCString& GetSavePrompt() const { return savePrompt_; }
    const RWCString& GetOpenPrompt() const { return openPrompt_; }

protected:
    // A document of the given application (none: not an application
    // document, as the parameter containers are).
    explicit xDoc(CApplication* app);

private:
    FILE_SPEC* spec() const { return const_cast<xDoc*>(this)->CDocument::GetFileSpec(); }
    void init();
    void dropStreams();
    bool openBuffer(const std::string& path, std::ios_base::openmode mode);
    void makeStreams();
    std::string nativePath() const;
    bool makeDirectoryCurrent() const;
    bool openReplacement(bool report);
    bool commitReplacement(bool report);
    bool store(bool report);

    // The file buffer, which records the first write that failed.
    class FileBuf;

    std::unique_ptr<std::istream> in_;
    std::unique_ptr<std::ostream> out_;
    std::unique_ptr<FileBuf> buf_;
    std::string openPath_;
    std::string replaceTarget_;   // the file a replacement goes to; empty when none
    bool prepared_ = false;       // the replacement is closed and synced, waiting for its rename
    std::int32_t binary_ = 1;
    bool readOnly_ = false;
    RWCString savePrompt_ = "Save As :";
    RWCString openPrompt_ = "Select file :";
};

// The field-format language of the ASCII reports: "12f3" fixed with 3
// decimals, "10e4" scientific, "12i"/"12L"/"12s" width and precision 12;
// every kind sets the width of the next insertion to the first run of
// digits, right-aligned. A text of no kind leaves the stream as it is.
bool ParseFormatSpec(const RWCString& format, std::ostream& os);
void ApplyFieldWidth(const RWCString& format, std::ostream& os);

// Replaces the file at path (a host path) by the bytes: they are written to
// a temporary file beside it, which is renamed over it only when every byte
// reached the disk, so a failure leaves the old file whole.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t n);

// The next text line of the stream; a line ends at CR, LF, CR LF or the end
// of the stream (a byte 255 counts as the end), which is not part of it.
RWCString GetTextLine(std::istream& is);
