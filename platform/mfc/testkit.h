// Test helpers of the class framework's windows (tests run with
// QT_QPA_PLATFORM=offscreen and the framework's seam on).
//
// A modal dialog or sheet takes the next queued script: it runs once the
// dialog is up (after OnInitDialog) and acts as the user would (Click,
// Type, Choose); a dialog the script leaves open is cancelled. Without a
// queued script a modal run throws mfc::seam::UnansweredDialog.
#pragma once

#include "mfc/wnd.h"

#include <functional>
#include <string>
#include <vector>

namespace mfc {
class CPropertySheet;
}

namespace mfc::test {

void QueueModal(std::function<void(CWnd& dialog)> script);
std::size_t PendingModals();
void ClearModals();

// The control's click (a button, check box or radio button), as the user's.
void Click(CWnd& parent, int id);
// Replaces the text of an edit or an editable combo box, as typed.
void Type(CWnd& parent, int id, const std::string& text);
// Chooses an entry of a list or combo box, as the user's click does.
void Choose(CWnd& parent, int id, int index);
// Sends the idle message (WM_KICKIDLE) to the window.
void Idle(CWnd& window);
// A picture of the window (a PNG file).
bool GrabToPng(CWnd& window, const std::string& path);
// The profile lives in this folder (a test's private one).
void SetProfileFolder(const std::string& folder);
// The command a popup menu answers next (0: dismissed).
void QueueMenuChoice(int command);
// Device capabilities of the screen, fixed for tests (LOGPIXELSX/Y 96,
// HORZRES 1280, VERTRES 1024, HORZSIZE 338, VERTSIZE 270 mm).
void FixDeviceCaps(bool fixed);
// Runs pending events; then the loop reaches the point where it would
// wait (modeless sheets get their idle message).
void Pump();

} // namespace mfc::test

namespace mfc::test {
// Picks or types the text in a grid's cell as the user does: the cell
// becomes current, its editor opens (a drop-down cell's editable combo
// box), takes the text and closes, committing it.
bool EditGridCell(CWnd& parent, int id, int col, long row, const std::string& text);
// The choices the open editor of the grid's current cell offers; empty
// when no drop-down editor is open.
std::vector<std::string> GridEditorChoices(CWnd& parent, int id);
// A character typed into the grid (a key press with that text).
bool GridKey(CWnd& parent, int id, char key);
// A double click on a cell.
bool GridDoubleClick(CWnd& parent, int id, int col, long row);
// A right click on a cell, or on a heading (row -1: the column heading,
// column -1: the side heading); the menu takes its answer from
// QueueMenuChoice.
bool GridContextMenu(CWnd& parent, int id, int col, long row);
// The text of the open editor of the grid, empty when none is open.
std::string GridEditorText(CWnd& parent, int id);
} // namespace mfc::test
