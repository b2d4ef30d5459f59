// The ASCII editor window.
#include "ui/xSimpleTextEditor.h"

#include "core/xDoc.h"
#include "rw/filepath.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {
CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}
WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// A frame of 500 by 100 around the screen's centre: on a 1000 by 800 screen it runs from (250,
// 350) to (750, 450).
CRect EditorFrame() {
    const long W = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2;
    const long H = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2;
    return CRect(static_cast<float>(W - 250), static_cast<float>(H - 50), static_cast<float>(W + 250),
                 static_cast<float>(H + 50));
}
} // namespace

xSimpleTextEditor::xSimpleTextEditor(xDoc* file)
    : CWindow(TaskDocument(), EditorFrame(), "ASCII Editor", 2048, W_MODAL, 9001, TaskWindow()), file_(file) {
    text_ = new NScrollText(this, GetLocalFrame(), TX_ENABLED, 1000, 1000);
}

xSimpleTextEditor::~xSimpleTextEditor() = default;

// Reads the line at start and selects the character at end. Both positions are kept, and Save
// later uses start_ to find the line in the file again.
void xSimpleTextEditor::SetRange(long& start, long& end) {
    start_ = start;
    end_ = end;
    if (!file_) return;
    // The state is cleared before the seek and again after the read, so that a condition left by
    // one use of the document does not carry over into the next.
    file_->ClearState();
    file_->SeekG(start_);
    loaded_ = file_->ReadLine();
    file_->ClearState();
    if (!text_) return;
    // Starts equal to the loaded text, so an unedited line raises no question in Close.
    edited_ = loaded_;
    WINDOW win = GetOwnXVTWindow();
    const int w = xvt_dwin_get_text_width(win, loaded_.data(), static_cast<int>(loaded_.length()));
    text_->SetAttributes(TX_ENABLED);
    text_->SetLimit(static_cast<int>(loaded_.length()));
    text_->SetMargin(w + 1);
    text_->SetText(loaded_);
    // The offset within the line: start 100 and end 112 give 12, and the selection runs from 12 to
    // 13, one character.
    const long d = static_cast<std::uint16_t>(end_ - start_);
    text_->SelectSomeText(0, 0, d, 0, 0, d + 1);
    // Limited to the line's length so that the measuring does not run past the loaded text.
    const long shown = std::min<long>(d, static_cast<long>(loaded_.length()));
    const int v = xvt_dwin_get_text_width(win, loaded_.data(), static_cast<int>(shown));
    // Scrolling by the width of the text before the character brings it to the left edge.
    if (v > 0) text_->ScrollHorizontally(v);
}

BOOLEAN xSimpleTextEditor::Close() {
    // A repeated call must not ask again.
    if (IsClosed()) return TRUE;
    // The text is fetched before the base class closes the window and its control. The window then
    // closes whatever Save manages to do.
    if (text_) edited_ = text_->GetText();
    if (edited_ != loaded_ &&
        xvt_dm_post_ask("Yes", "No", nullptr, "The block has been modified. Do you wish to save?") == 0)
        Save();
    return CWindow::Close();
}

void xSimpleTextEditor::Save() {
    if (!file_) return;
    if (!file_->CanWrite()) {
        xvt_dm_post_error("xSimpleTextEditor Error: Cannot save, the file is read only.");
        return;
    }
    const std::string path = kst::ResolvePath(file_->GetFullPath().str());
    std::string bytes;
    {
        // The enclosing block closes this stream before the file is replaced.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            xvt_dm_post_error("xSimpleTextEditor Error: Cannot save, the file is read only.");
            return;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The old line runs from its start to its line end (a carriage return
    // that the loaded text does not hold stays with the line end).
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(start_, 0L)), bytes.size());
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    // For "ab\r\n" loaded as "ab", end moves from 3 to 2 and the "\r\n" stays in the file. Loaded
    // as "ab\r", end stays 3, since the edited text brings its own return. The test against start
    // keeps end from moving before the line.
    if (end > start && bytes[end - 1] == '\r' && (loaded_.isNull() || loaded_[loaded_.length() - 1] != '\r')) --end;
    std::string updated = bytes.substr(0, start);
    updated.append(edited_.data(), edited_.length());
    updated.append(bytes, end, std::string::npos);

    // The document lets go of the file before the replacement starts, and is opened for input
    // again below whether that succeeds or not.
    file_->Close();
    bool ok = file_->OpenForReplace();
    if (ok) {
        file_->WriteBytes(updated.data(), updated.size());
        ok = file_->CommitReplace();
    }
    if (!ok) file_->AbandonReplace();
    // The document reads on from the line, in the new bytes.
    file_->OpenForInput();
    file_->SeekG(static_cast<long>(start));
    // Updated only on success, so after a failed save the line still counts as modified.
    if (ok) loaded_ = edited_;
}
