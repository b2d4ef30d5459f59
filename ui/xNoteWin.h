// Note windows: a short message in a small window centred on the screen.
// xNoteWin is a modeless "Note" with an optional time-out; xNoteDlgWin adds
// up to three buttons right of a word-wrapped text; xNoteSkipAllWin adds a
// "Skip all" check box written back to the caller. Every note has window id
// 23012, so the program shows at most one that these functions find.
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "ui/xAppWin.h"

inline constexpr long kNoteWindowId = 23012;
inline constexpr long kNoteTextId = 23013;
inline constexpr long kNoteButton1Cmd = 23014;
inline constexpr long kNoteButton2Cmd = 23015;
inline constexpr long kNoteButton3Cmd = 23016;

class xNoteWin : public xAppWin {
public:
    // The standard note showing text; closes itself after timeout ms (0:
    // never). Drawn at once; pending events are processed.
    xNoteWin(const RWCString& text, long timeout);
    // The standard note without views, text or timer.
    xNoteWin();
    // A note window with the given window settings, id 23012 and the note
    // colours, drawn at once; no views.
    xNoteWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type, int menubarId,
             WINDOW parent);
    ~xNoteWin() override;

    void DoTimer(long id) override;
    void Draw(const CRect& clip) override;
    BOOLEAN Close() override;
    virtual void SetText(const RWCString& text);
    // Builds the panel and the text view; returns where a next button goes.
    virtual CRect BuildViews(const char* t1, const char* t2, const char* t3);
    virtual void CreatePanel();
    void StartTimer(long ms);
    void StopTimer();
    long GetTimer() const { return timer_; }
    CRectangle* GetPanel() const { return panel_; }

    // The note dialogs' last choice (0, 1 or 2; 0 at program start).
    static long GetChoice();
    static void SetChoice(long c);

protected:
    CRectangle* panel_ = nullptr;
    long timer_ = 0;
};

class xNoteDlgWin : public xNoteWin {
public:
    using xNoteWin::xNoteWin;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void SetText(const RWCString& text) override;
    CRect BuildViews(const char* t1, const char* t2, const char* t3) override;
    void CreatePanel() override;
    // Wraps the text at the text view's width and grows the window
    // downwards when the lines need more height.
    virtual void FitText(const RWCString& text);
};

class xNoteSkipAllWin : public xNoteDlgWin {
public:
    using xNoteDlgWin::xNoteDlgWin;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void SetSkipFlag(short* flag) { skip_ = flag; }
    void SetCheckBox(NCheckBox* box) { check_ = box; }
    NCheckBox* GetCheckBox() const { return check_; }

private:
    NCheckBox* check_ = nullptr;
    short* skip_ = nullptr;
};

// Shows the text in the note (a new one, or the open one with the text
// replaced) and restarts its time-out.
void ShowNote(const RWCString& text, long timeout);
// With a positive time-out: a note with buttons that closes itself, waited
// for while pending events are processed; otherwise a modal note. Answers
// the choice (the open note's text is replaced and the choice answered at
// once when a note is already open).
long ShowNoteDialog(const RWCString& text, long timeout, const char* t1, const char* t2, const char* t3);
// A modal note with a "Skip all" check box whose state goes to *skip when a
// button is pressed. Answers the choice.
long ShowNoteSkipAll(const RWCString& text, short* skip, const char* t1, const char* t2, const char* t3);
