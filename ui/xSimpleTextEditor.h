// xSimpleTextEditor: the modal "ASCII Editor". It shows one line of a text
// file in a scrolling text edit with one character selected and brought to
// the left edge, and on closing offers to save an edited line. Saving
// rewrites the file from the line on (the bytes before the line, the edited
// line, the bytes after the old line) through a temporary file that
// replaces it, so a line of another length leaves the rest of the file
// intact and a failure leaves it whole; the document then reads the new
// bytes from the line's position.
#pragma once

#include "powerpp/native.h"
#include "powerpp/window.h"

class xDoc;

class xSimpleTextEditor : public CWindow {
public:
    explicit xSimpleTextEditor(xDoc* file);
    ~xSimpleTextEditor() override;

    // The line's byte position and the byte position of the character to
    // select; loads the line.
    void SetRange(long& start, long& end);
    // Asks to save an edited line, then closes.
    BOOLEAN Close() override;
    void Save();

    NScrollText* GetTextEdit() const { return text_; }
    const RWCString& GetLoadedText() const { return loaded_; }

private:
    long start_ = 0;
    long end_ = 0;
    NScrollText* text_ = nullptr;
    xDoc* file_;
    RWCString loaded_;
    RWCString edited_;
};
