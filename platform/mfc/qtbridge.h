// Private to the window part's .cpp files: the bridge between the
// framework's windows and their Qt widgets (declared, not included, so
// that no header of the framework includes Qt).
#pragma once

#include "mfc/wnd.h"

#include <functional>

class QWidget;

namespace mfc::qt {

inline QWidget* WidgetOf(HWND h) { return reinterpret_cast<QWidget*>(h); }
inline HWND HandleOf(QWidget* w) { return reinterpret_cast<HWND>(w); }
// Makes sure a Qt application exists (tests and programs that run no
// AfxWinMain).
void EnsureApplication();
// Connects the object to the widget until either goes.
void Bind(CWnd* object, QWidget* widget);
// The widget of a top-level or child dialog window of the owner.
QWidget* MakeDialogWidget(CWnd* owner, QWidget* parent, bool child, bool modal);
// The next script of a modal run; empty when none is queued.
std::function<void(CWnd&)> TakeModalScript();
// Runs the dialog's widget modally until EndDialog.
int ExecModal(QWidget* dialog);
void EndModal(QWidget* dialog, int result);
// The base units of the font (average character width, height) in pixels.
void BaseUnits(const char* face, int pointSize, int& unitX, int& unitY);
void ApplyFont(QWidget* w, const char* face, int pointSize);

} // namespace mfc::qt
