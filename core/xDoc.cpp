#include "core/xDoc.h"

#include "core/xCommands.h"
#include "core/FileChoice.h"
#include "core/FileHelpers.h"
#include "core/PathHelpers.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "rw/filepath.h"
#include "xvt/xvt_fsys.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

template <std::size_t N> void copyText(char (&dst)[N], const char* src) {
    std::size_t n = src ? strnlen(src, N - 1) : 0;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, N - n);
}


DIRECTORY defaultDirectory() {
    DIRECTORY d;
    xvt_fsys_get_default_dir(&d);
    return d;
}

} // namespace

// ---------------------------------------------------------------------------

// A file buffer that remembers its first failed write and that write's
// errno. Every way bytes leave the buffer passes here: overflow (which
// flushing, positioning, switching to reading and closing call), the
// direct write of a large block and sync.
//
// From a move to a position on, it also knows where in the file the bytes
// it has read ahead lie. Asked for the read position, or to move to a
// position among those bytes, it answers from them without asking the
// system: a walk over a file's headers tells and moves many times within
// the few kilobytes it has just read. A write, a direct read past the
// buffer or a put-back makes it forget until the next real move, and Drop
// forgets on purpose (a rewind reads the file again from the disk).
class xDoc::FileBuf : public std::filebuf {
public:
    bool Failed() const { return failed_; }
    int Error() const { return error_; }
    void Note() {
        if (failed_) return;
        failed_ = true;
        error_ = errno;
    }
    void Forget() {
        failed_ = false;
        error_ = 0;
        known_ = false;
    }
    void Drop() { known_ = false; }
    // A replacement has what it was given written to the disk every few
    // megabytes, by a thread of its own while the writer goes on, so that
    // the commit's sync waits only for the last of it rather than for the
    // whole file.
    void SetWriteBehind(bool on) {
        EndWriteBehind(false);
        writeBehind_ = on;
        unsent_ = 0;
    }
    // Closes the file; with commit, the bytes written behind are waited for
    // first, and a failure to write them counts as a failed write.
    bool CloseFile(bool commit) {
        EndWriteBehind(commit);
        return close() != nullptr;
    }
    ~FileBuf() override { EndWriteBehind(false); }
    // True when the file stands at its start with nothing read ahead, so
    // that the next read reads the file anyway.
    bool AtStartWithNothingAhead() const { return known_ && start_ == 0 && eback() == egptr() && pbase() == nullptr; }

protected:
    int_type overflow(int_type c) override {
        known_ = false;
        errno = 0;
        const std::streamsize pending = pptr() - pbase();
        const int_type r = std::filebuf::overflow(c);
        if (traits_type::eq_int_type(r, traits_type::eof()))
            Note();
        else
            Written(pending);
        return r;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        known_ = false;
        errno = 0;
        const std::streamsize r = std::filebuf::xsputn(s, n);
        if (r != n) Note();
        Written(r);
        return r;
    }
    int sync() override {
        errno = 0;
        const int r = std::filebuf::sync();
        if (r != 0) Note();
        return r;
    }

    // A fill reads at the file's position, just past the bytes read ahead.
    int_type underflow() override {
        if (gptr() < egptr()) return std::filebuf::underflow();
        const off_type at = start_ + (egptr() - eback());
        const int_type r = std::filebuf::underflow();
        // Still known when nothing was written on the way (overflow forgets).
        if (known_ && !traits_type::eq_int_type(r, traits_type::eof()) && gptr() == eback()) {
            start_ = at;
            ++fills_;
        } else {
            known_ = false;
        }
        return r;
    }
    // A large read goes to the file directly, past the buffer: the file
    // then stands just past the bytes read, and the buffer is left empty
    // there.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const off_type from = Here();
        const std::streamsize avail = egptr() - gptr();
        const unsigned fills = fills_;
        const std::streamsize r = std::filebuf::xsgetn(s, n);
        if (r > avail && fills == fills_ && known_) {
            setg(eback(), eback(), eback());
            start_ = from + r;
        }
        return r;
    }
    int_type pbackfail(int_type c) override {
        known_ = false;
        return std::filebuf::pbackfail(c);
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override {
        if (way != std::ios_base::end && Within(way == std::ios_base::beg ? off : Here() + off, which))
            return Here();
        return Moved(std::filebuf::seekoff(off, way, which));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        if (Within(off_type(pos), which)) return Here();
        return Moved(std::filebuf::seekpos(pos, which));
    }

private:
    off_type Here() const { return start_ + (gptr() - eback()); }
    // Moves the read position to `to` when it lies among the bytes read
    // ahead, for reading only (no put area).
    bool Within(off_type to, std::ios_base::openmode which) {
        if (!known_ || (which & std::ios_base::out) || pbase() != nullptr || !is_open()) return false;
        if (to < start_ || to > start_ + (egptr() - eback())) return false;
        setg(eback(), eback() + (to - start_), egptr());
        return true;
    }
    // After a move by the system: known when nothing is buffered either way.
    pos_type Moved(pos_type r) {
        known_ = r != pos_type(off_type(-1)) && eback() == gptr() && gptr() == egptr() && pbase() == nullptr;
        if (known_) start_ = off_type(r);
        return r;
    }
    static constexpr std::streamsize kWriteBehindBytes = 4 << 20;
    void Written(std::streamsize n) {
        if (!writeBehind_ || n <= 0) return;
        unsent_ += n;
        if (unsent_ < kWriteBehindBytes) return;
        unsent_ = 0;
#if defined(__GLIBCXX__) && defined(__linux__)
        if (!behind_) behind_ = std::make_unique<kst::WriteBehind>(_M_file.fd());
        behind_->Step();
#endif
    }
    void EndWriteBehind(bool commit) {
        if (!behind_) return;
        if (!commit) {
            behind_->Abandon();
        } else if (const int e = behind_->Finish(); e != 0 && !failed_) {
            failed_ = true;
            error_ = e;
        }
        behind_.reset();
    }

    bool failed_ = false;
    int error_ = 0;
    // The file position of eback() while known_.
    bool known_ = false;
    off_type start_ = 0;
    unsigned fills_ = 0;
    bool writeBehind_ = false;
    std::streamsize unsent_ = 0;
    std::unique_ptr<kst::WriteBehind> behind_;
};

namespace {
long nextDocumentId(CApplication* app) { return app ? static_cast<long>(app->GetDocuments().size()) + 1 : 1; }
} // namespace

xDoc::xDoc() : xDoc(CApplication::GetApplication()) {}

xDoc::xDoc(CApplication* app) : CDocument(app, nextDocumentId(app)) { init(); }

xDoc::xDoc(const xDoc& other)
    : CDocument(other.GetApplication(), nextDocumentId(other.GetApplication())), binary_(other.binary_),
      readOnly_(other.readOnly_), savePrompt_(other.savePrompt_), openPrompt_(other.openPrompt_) {
    init();
    copyText(spec()->name, other.spec()->name);
    copyText(spec()->type, other.spec()->type);
}

void xDoc::init() {
    if (!CDocument::GetFileSpec()) {
        FILE_SPEC fs;
        CDocument::SetFileSpec(&fs);
    }
    FILE_SPEC* fs = spec();
    fs->dir = defaultDirectory();
    copyText(fs->name, "");
    copyText(fs->type, "");
    copyText(fs->creator, "????");
}

xDoc::~xDoc() { Close(); }

// --- naming ----------------------------------------------------------------

void xDoc::SetFileName(const RWCString& name) {
    copyText(spec()->name, name.data());
    const std::string& s = name.str();
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && s.size() - dot <= 4) copyText(spec()->type, s.c_str() + dot + 1);
}

void xDoc::SetFileType(const RWCString& type) { copyText(spec()->type, type.data()); }

void xDoc::SetDirectory(const DIRECTORY& dir) {
    if (&dir != &spec()->dir) spec()->dir = dir;
}

void xDoc::SetFileSpec(const FILE_SPEC& spec) {
    if (&spec == this->spec()) return;
    FILE_SPEC copy = spec;   // the source may alias parts of ours
    SetDirectory(copy.dir);
    SetFileName(copy.name);
    SetFileType(copy.type);
}

void xDoc::SetFile(const RWCString& name, const DIRECTORY* dir, const RWCString& type) {
    if (!name.isNull()) SetFileName(name);
    if (!type.isNull()) SetFileType(type);
    if (dir) SetDirectory(*dir);
}

void xDoc::SetPath(const RWCString& path) {
    SetFileName(::GetFileName(path));
    DIRECTORY d;
    DirectoryOfPath(&d, path);
    SetDirectory(d);
}

RWCString xDoc::GetFileName() const { return RWCString(spec()->name); }
RWCString xDoc::GetFileType() const { return RWCString(spec()->type); }
RWCString xDoc::GetDirectoryText() const { return RWCString(spec()->dir.path); }
RWCString xDoc::GetFullPath() const { return MakePath(&spec()->dir, spec()->name); }

void xDoc::GetFileSpec(FILE_SPEC* spec) const {
    if (!spec || spec == this->spec()) return;
    spec->dir = this->spec()->dir;
    copyText(spec->name, this->spec()->name);
    copyText(spec->type, this->spec()->type);
}

std::string xDoc::nativePath() const { return kst::ResolvePath(GetFullPath().str()); }

bool xDoc::makeDirectoryCurrent() const { return xvt_fsys_set_dir(&spec()->dir) != FALSE; }

// --- opening and closing ---------------------------------------------------

void xDoc::dropStreams() {
    if (buf_ && buf_->is_open()) buf_->CloseFile(false);
    in_.reset();
    out_.reset();
    openPath_.clear();
}

bool xDoc::openBuffer(const std::string& path, std::ios_base::openmode mode) {
    dropStreams();
    if (!buf_) buf_ = std::make_unique<FileBuf>();
    if (IsBinary()) mode |= std::ios_base::binary;
    buf_->open(path, mode);
    buf_->Forget();
    buf_->SetWriteBehind(false);
    openPath_ = path;
    return buf_->is_open();
}

void xDoc::makeStreams() {
    in_ = std::make_unique<std::istream>(buf_.get());
    if (!readOnly_) out_ = std::make_unique<std::ostream>(buf_.get());
    if (!buf_->is_open()) {
        in_->setstate(std::ios_base::badbit);
        if (out_) out_->setstate(std::ios_base::badbit);
    }
}

bool xDoc::OpenForInput(const FILE_SPEC* spec) {
    if (spec) SetFileSpec(*spec);
    if (!FileExists()) {
        if (this->spec()->name[0] != '\0' && FileSpecStat(this->spec(), kStatIsFile) == 0) {
            // Something else (a folder) stands under the name.
            const bool folder = FileSpecStat(this->spec(), kStatIsDirectory) == 1;
            kst::ReportError("%s: %s", nativePath().c_str(), folder ? std::strerror(EISDIR) : "Not a regular file");
            return false;
        }
        kst::ReportWarning("File %s does not exist.", GetFullPath().data());
        return false;
    }
    std::string path = nativePath();
    // Read-only when this user may not write it, or nobody may (the file
    // is marked read-only even for a user who could override that).
    struct stat st{};
    readOnly_ = FileSpecStat(this->spec(), kStatWritable) != 1 ||
                (::stat(path.c_str(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)));
    makeDirectoryCurrent();
    std::ios_base::openmode mode = readOnly_ ? std::ios_base::in : (std::ios_base::in | std::ios_base::out);
    errno = 0;
    if (!openBuffer(path, mode)) {
        const int why = errno;
        kst::ReportError("%s: %s", path.c_str(), why ? std::strerror(why) : "cannot be opened");
    }
    makeStreams();
    return IsGood();
}

bool xDoc::Open(const RWCString& name, const DIRECTORY* dir, const RWCString& type) {
    SetFile(name, dir, type);
    return OpenForInput();
}

bool xDoc::OpenPath(const RWCString& path) {
    SetPath(path);
    return OpenForInput();
}

bool xDoc::OpenForOutput(const FILE_SPEC* spec) {
    if (spec) SetFileSpec(*spec);
    makeDirectoryCurrent();
    openBuffer(nativePath(), std::ios_base::in | std::ios_base::out | std::ios_base::trunc);
    makeStreams();
    return IsGood();
}

bool xDoc::Create(const RWCString& name, const DIRECTORY* dir, const RWCString& type) {
    SetFile(name, dir, type);
    return OpenForOutput();
}

bool xDoc::OpenDialog(const RWCString& prompt, const DIRECTORY* dir) {
    if (dir) SetDirectory(*dir);
    const RWCString& title = prompt.isNull() ? openPrompt_ : prompt;
    if (kst::ChooseFile(spec(), title.data(), true) != kFileDialogChosen) return false;
    SetFileName(RWCString(spec()->name));
    return OpenForInput();
}

bool xDoc::SaveAsDialog(const RWCString& prompt, const DIRECTORY* dir) {
    return ChooseSaveFile(prompt, dir) && OpenForOutput();
}

bool xDoc::ChooseSaveFile(const RWCString& prompt, const DIRECTORY* dir) {
    if (dir) SetDirectory(*dir);
    const RWCString& title = prompt.isNull() ? savePrompt_ : prompt;
    if (kst::ChooseFileToSave(spec(), title.data()) != kFileDialogChosen) return false;
    SetFileName(RWCString(spec()->name));
    return true;
}

bool xDoc::Close() {
    if (IsReplacing()) {
        AbandonReplace();
        return true;
    }
    return !(buf_ && buf_->is_open()) || buf_->CloseFile(false);
}

bool xDoc::IsOpen() const { return buf_ && buf_->is_open(); }

void xDoc::RemoveFile() {
    if (!FileExists()) return;
    Close();
    xvt_fsys_rem_file(spec());
}

// --- whole-document access -------------------------------------------------

namespace {
// A stream failed when it is bad, or failed other than by reaching the end
// of the data.
bool streamFailed(const std::ios& s) { return s.bad() || (s.fail() && !s.eof()); }
} // namespace

bool xDoc::Load() {
    if (!IsOpen() && !OpenForInput()) return false;
    if (!in_ || !in_->good()) return false;
    in_->seekg(0);
    if (out_) out_->seekp(0);
    bool ok = Read();
    ok = ok && !streamFailed(*in_);
    Close();
    return ok;
}

namespace {
std::string reason() { return errno ? std::strerror(errno) : std::string("write failed"); }
} // namespace

bool xDoc::Store() { return store(false); }

bool xDoc::store(bool report) {
    if (readOnly_) {
        kst::ReportWarning("Attempt to write to read only file.");
        return false;
    }
    // Written beside the target first; the target is replaced only when the
    // whole body went out, so an open document is closed and not rewritten
    // in place.
    Close();
    if (!openReplacement(report)) return false;
    const std::string target = replaceTarget_;
    errno = 0;
    if (!Write() || !out_->good() || HasWriteFailed()) {
        if (HasWriteFailed() && buf_->Error() != 0) errno = buf_->Error();
        if (report) kst::ReportError("%s: %s", target.c_str(), reason().c_str());
        AbandonReplace();
        openPath_ = target;
        return false;
    }
    return commitReplacement(report);
}

// --- replacing the file on commit -------------------------------------------

bool xDoc::openReplacement(bool report) {
    if (IsReplacing()) AbandonReplace();
    makeDirectoryCurrent();
    const std::string target = nativePath();
    errno = 0;
    const std::string temp = kst::MakeTempBeside(target);
    if (temp.empty()) {
        if (report) kst::ReportError("%s: %s", target.c_str(), reason().c_str());
        return false;
    }
    readOnly_ = false;
    openBuffer(temp, std::ios_base::in | std::ios_base::out);
    buf_->SetWriteBehind(true);
    makeStreams();
    replaceTarget_ = target;
    if (!IsGood()) {
        if (report) kst::ReportError("%s: %s", target.c_str(), reason().c_str());
        AbandonReplace();
        return false;
    }
    return true;
}

bool xDoc::PrepareCommit() {
    if (!IsReplacing()) return false;
    if (prepared_) return true;
    const std::string target = replaceTarget_;
    const std::string temp = openPath_;
    errno = 0;
    bool ok = out_ && out_->flush().good();
    ok = buf_->CloseFile(true) && ok;
    // A write that failed earlier fails it even when the stream was
    // cleared since.
    const int lost = buf_->Failed() ? buf_->Error() : 0;
    ok = ok && !buf_->Failed();
    ok = ok && kst::SyncFile(temp);
    if (!ok) {
        if (lost != 0) errno = lost;
        kst::ReportError("%s: %s", target.c_str(), reason().c_str());
        AbandonReplace();
        openPath_ = target;
        return false;
    }
    prepared_ = true;
    return true;
}

bool xDoc::commitReplacement(bool report) {
    if (!IsReplacing()) return false;
    const std::string target = replaceTarget_;
    const std::string temp = openPath_;
    replaceTarget_.clear();
    errno = 0;
    if (std::exchange(prepared_, false)) {
        // Closed and synced already: only the rename is left.
        const bool renamed = kst::FinishReplace(temp, target, true);
        if (!renamed && report) kst::ReportError("%s: %s", target.c_str(), reason().c_str());
        openPath_ = target;
        return renamed;
    }
    bool ok = out_ && out_->flush().good();
    // Close and check that the data reached the file; a write that failed
    // earlier fails the commit even when the stream was cleared since.
    ok = buf_->CloseFile(true) && ok;
    const int lost = buf_->Failed() ? buf_->Error() : 0;
    ok = ok && !buf_->Failed();
    ok = kst::FinishReplace(temp, target, ok);
    if (!ok && lost != 0) errno = lost;
    if (!ok && report) kst::ReportError("%s: %s", target.c_str(), reason().c_str());
    openPath_ = target;
    return ok;
}

bool xDoc::OpenForReplace(const FILE_SPEC* spec) {
    if (spec) SetFileSpec(*spec);
    // A file this user may not write is not replaced either.
    const std::string target = nativePath();
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        kst::ReportError("%s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    return openReplacement(true);
}

bool xDoc::CommitReplace() { return commitReplacement(true); }

void xDoc::AbandonReplace() {
    if (!IsReplacing()) return;
    const std::string temp = openPath_;
    replaceTarget_.clear();
    prepared_ = false;
    if (buf_ && buf_->is_open()) buf_->CloseFile(false);
    std::error_code ec;
    fs::remove(temp, ec);
    openPath_.clear();
}

// --- stream access ---------------------------------------------------------

void xDoc::Flush() {
    if (out_) out_->flush();
}

RWCString xDoc::ReadLine() { return in_ ? GetTextLine(*in_) : RWCString(); }

std::ostream* xDoc::WriteBytes(const void* p, std::size_t n) {
    if (readOnly_ || !out_) return out_.get();
    out_->write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    return out_.get();
}

std::istream* xDoc::ReadBytes(void* p, std::size_t n) {
    if (in_) in_->read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    return in_.get();
}

long xDoc::TellP() {
    if (!IsOpen()) return -1;
    return static_cast<long>(buf_->pubseekoff(0, std::ios_base::cur, std::ios_base::out));
}

long xDoc::TellG() {
    if (!IsOpen()) return -1;
    return static_cast<long>(buf_->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

void xDoc::SeekP(long pos, std::ios_base::seekdir mode) {
    if (IsOpen()) buf_->pubseekoff(pos, mode, std::ios_base::out);
}

void xDoc::SeekG(long pos, std::ios_base::seekdir mode) {
    if (IsOpen()) buf_->pubseekoff(pos, mode, std::ios_base::in);
}

long xDoc::SeekToEnd() {
    if (!IsOpen()) return 0;
    // Pending output is written first; the file stays open, so appending
    // line after line costs no reopening.
    ClearState();
    const auto end = buf_->pubseekoff(0, std::ios_base::end, std::ios_base::out);
    return end == std::streampos(-1) ? TellP() : static_cast<long>(end);
}

void xDoc::Rewind() {
    if (!IsOpen()) OpenForInput();
    if (!IsOpen() || !in_) kst::ReportFatal("xDoc::Attempt to reset unattached stream for output.");
    ClearState();
    if (!buf_->AtStartWithNothingAhead()) {
        buf_->Drop();
        buf_->pubseekoff(0, std::ios_base::beg, std::ios_base::in | std::ios_base::out);
    }
    if (!IsGood()) kst::ReportFatal("xDoc::Attempt to reset stream failed.");
}

void xDoc::ClearState() {
    if (in_) in_->clear();
    if (!readOnly_ && out_) out_->clear();
}

bool xDoc::IsGood() const {
    if (!in_) return false;
    if (readOnly_) return in_->good();
    return in_->good() && out_ && out_->good();
}

bool xDoc::HasWriteFailed() const { return buf_ && buf_->Failed(); }

void xDoc::NoteWriteFailure() {
    if (buf_) buf_->Note();
}

bool xDoc::CanWrite() const { return !readOnly_ && out_ && out_->good(); }

// --- file queries ----------------------------------------------------------

bool xDoc::FileExists() const { return FileSpecStat(spec(), kStatIsFile) == 1; }

long xDoc::GetFileSize() {
    if (IsReplacing()) {
        // What was written so far: the replacement stays open.
        if (out_) out_->flush();
        struct stat st{};
        return ::stat(openPath_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    }
    if (!FileExists()) return 0;
    bool wasOpen = IsOpen();
    if (wasOpen) Close();
    long size = FileSpecStat(spec(), kStatSize);
    if (size < 0) size = 0;
    if (wasOpen) OpenForInput();
    return size;
}

RWCString xDoc::GetFileDate() const {
    struct stat st{};
    if (spec()->name[0] == '\0' || ::stat(nativePath().c_str(), &st) != 0) return RWCString();
    std::tm tm{};
    std::time_t t = st.st_mtim.tv_sec;
    localtime_r(&t, &tm);
    char buf[100];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%09ld", static_cast<long>(st.st_mtim.tv_nsec));
    return RWCString(buf);
}

// --- File menu -------------------------------------------------------------

BOOLEAN xDoc::DoPrint() {
    if (IsBinary()) kst::ReportWarning("xDoc::DoPrint() - currently supports printing of ASCII files only.");
    return FALSE;
}

BOOLEAN xDoc::DoSave() {
    if (!FileExists()) return DoSaveAs();
    if (!store(true)) return FALSE;
    SetSave(FALSE);
    return TRUE;
}

BOOLEAN xDoc::DoSaveAs() {
    // The chosen file is not opened here: it is replaced whole by store,
    // so a failed save leaves an existing file as it was.
    if (kst::ChooseFileToSave(spec(), savePrompt_.data()) != kFileDialogChosen) return FALSE;
    SetFileName(RWCString(spec()->name));
    for (CWindow* w : GetWindows()) pp::Windows().setTitle(w, GetFileName());
    if (!store(true)) return FALSE;
    SetSave(FALSE);
    return TRUE;
}

BOOLEAN xDoc::DoOpen() {
    if (!OpenDialog()) return FALSE;
    // A file that does not read (the reader has said why) gets no window: a
    // save from it would replace the file with what the reader left.
    if (!Load()) return FALSE;
    BuildWindow();
    return TRUE;
}

void xDoc::UpdateMenus(CMenuBar* menuBar) {
    if (menuBar) {
        const bool exists = FileExists();
        const pp::WindowCalls& windows = pp::Windows();
        windows.enableMenuItem(menuBar, kFileSaveAsTag, NeedsSaving());
        windows.enableMenuItem(menuBar, kFileSaveTag, NeedsSaving() && exists);
        windows.enableMenuItem(menuBar, kFilePrintSetupTag, exists && !IsBinary());
        windows.enableMenuItem(menuBar, kFilePrintTag, exists && !IsBinary());
    }
    CDocument::UpdateMenus(menuBar);
}

BOOLEAN xDoc::CloseWindow(CWindow* window) {
    if (GetNumWindows() >= 2 || !NeedsSaving()) return CDocument::CloseWindow(window);
    for (;;) {
        int answer = kst::Ask("Save", "Discard", "Cancel", "%s has changed, save before closing?",
                                     GetFileName().data());
        if (answer == 2) return FALSE;
        if (answer == 1) {
            SetSave(FALSE);
            return CDocument::CloseWindow(window);
        }
        if (DoSave()) return CDocument::CloseWindow(window);
    }
}

BOOLEAN xDoc::CloseAll() {
    SetSave(FALSE);
    while (!GetWindows().empty()) {
        CWindow* first = GetWindows().front();
        if (!pp::Windows().close(first)) return FALSE;
        // A window that reports closed but stayed listed leaves the list.
        if (!GetWindows().empty() && GetWindows().front() == first) RemoveWindow(first);
    }
    return TRUE;
}

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t n) {
    const std::string temp = kst::MakeTempBeside(path);
    if (temp.empty()) return false;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(data, 1, n, f) == n;
        ok = (std::fflush(f) == 0) && ok;
        ok = (std::fclose(f) == 0) && ok;
    }
    return kst::FinishReplace(temp, path, ok);
}

// --- field-format language and text lines ----------------------------------

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits that start at position i, as a number (0 when none).
long digitsAt(const std::string& s, std::size_t i) {
    long v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        if (v < 100000000) v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The value of the first run of digits in the text; -1 when there is none.
long firstRun(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (isDigit(s[i])) return digitsAt(s, i);
    return -1;
}

// Whether a run of digits is directly followed by one of the two letters
// (and, when digitAfter, by a digit after the letter).
bool hasPattern(const std::string& s, char lower, bool digitAfter) {
    char upper = static_cast<char>(lower - 'a' + 'A');
    for (std::size_t i = 1; i < s.size(); ++i) {
        if ((s[i] == lower || s[i] == upper) && isDigit(s[i - 1])) {
            if (!digitAfter || (i + 1 < s.size() && isDigit(s[i + 1]))) return true;
        }
    }
    return false;
}

// The digits that follow the first of the two letters.
long afterFirst(const std::string& s, char lower) {
    char upper = static_cast<char>(lower - 'a' + 'A');
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == lower || s[i] == upper) return digitsAt(s, i + 1);
    return 0;
}

} // namespace

void ApplyFieldWidth(const RWCString& format, std::ostream& os) {
    long w = firstRun(format.str());
    if (w >= 0) os.width(w);
    os.setf(std::ios_base::right, std::ios_base::adjustfield);
}

bool ParseFormatSpec(const RWCString& format, std::ostream& os) {
    const std::string& s = format.str();
    enum Kind { None, Scientific, Fixed, Integer, Long, String } kind = None;
    // Tried in this order; the last kind that matches decides.
    if (hasPattern(s, 'e', true)) kind = Scientific;
    if (hasPattern(s, 'f', true)) kind = Fixed;
    if (hasPattern(s, 'i', false)) kind = Integer;
    if (hasPattern(s, 'l', false)) kind = Long;
    if (hasPattern(s, 's', false)) kind = String;
    switch (kind) {
    case None: return true;
    case Scientific:
        os.setf(std::ios_base::scientific, std::ios_base::floatfield);
        os.precision(afterFirst(s, 'e'));
        break;
    case Fixed:
        os.setf(std::ios_base::fixed, std::ios_base::floatfield);
        os.precision(afterFirst(s, 'f'));
        break;
    case Integer:
    case Long:
    case String: os.precision(firstRun(s)); break;
    }
    ApplyFieldWidth(format, os);
    return true;
}

RWCString GetTextLine(std::istream& is) {
    RWCString line;
    ReadTextLine(is, &line);
    return line;
}
