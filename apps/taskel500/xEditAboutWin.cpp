#include "apps/taskel500/xEditAboutWin.h"

#include "numeric/xNumStr.h"
#include "powerpp/application.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "xvt/xvt_win.h"

#include <cmath>

namespace {
constexpr const char* kCopyright = "Copyright (C) the Kestrane developers";

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

float Attr(long attr) { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, attr)); }
} // namespace

RWCString xEditAboutWin::VersionLine() {
    // The width of five pads 5.0 to " 5.00", which is where the blank after "v." comes from.
    return "Taskel v." + xNumStr(kEditorVersion, "%5.2f") + " (file v." + xNumStr(kFileFormatVersion) + ")";
}

xEditAboutWin::xEditAboutWin(const CRect& rect)
    : xGridEdWin(TaskDocument(), CPoint(rect.Width() / 2, rect.Height() / 2), "", static_cast<int>(rect.Width()),
                 static_cast<int>(rect.Height())) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);
    const float w = GetFrame().Width();
    auto* version = new CText(this, CRect(0, 20, w, 50), VersionLine());
    version->SetPlacement(PLACE_CENTER);
    CEnvironment vEnv = *version->GetEnvironment();
    vEnv.SetFont(CFont("helvetica", XVT_FS_NONE, 10));
    version->SetEnvironment(vEnv, FALSE);
    auto* copyright = new CText(this, CRect(0, 60, w, 90), kCopyright);
    copyright->SetPlacement(PLACE_CENTER);
    copyright->SetId(kCopyrightId);
    CEnvironment cEnv = *copyright->GetEnvironment();
    cEnv.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
    copyright->SetEnvironment(cEnv, FALSE);

    // Centred on the screen, below the bars.
    const float h = GetFrame().Height();
    // Truncation keeps the corner on whole units: a 200 wide window on a 1024 wide screen starts
    // at 412, and on a 1025 wide one also at 412, not 412.5.
    const float left = std::trunc((Attr(ATTR_SCREEN_WIDTH) - w) / 2);
    const float top = std::trunc((Attr(ATTR_SCREEN_HEIGHT) - Attr(ATTR_FRAME_HEIGHT) - Attr(ATTR_TITLE_HEIGHT) - h) / 2);
    Size(CRect(left, top, left + w, top + h));
    Invalidate();
    Show();
}

xEditAboutWin::~xEditAboutWin() = default;

BOOLEAN xEditAboutWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    // DoCommand is virtual, so in the choice window Enter also stores the result. Other keys go
    // straight to CWindow, past xGridEdWin.
    if (key == 13) return DoCommand(1, nullptr);
    return CWindow::DoKey(key, shift, control);
}

xEditChoiceWin::xEditChoiceWin(const CRect& rect) : xEditAboutWin(rect) {
    const float h = Attr(ATTR_CTL_RADIO_HEIGHT);
    const CView* copyright = FindSubview(kCopyrightId);
    const float top = (copyright ? copyright->GetFrame().bottom : 90) + h;
    const float width = GetFrame().Width() - 40;
    group_ = new CRadioGroup(this, CRect(20, top, 20 + width, top + 3.5f * h));
    group_->SetId(kChoiceGroupId);
    // Button rectangles are relative to the group. With h = 20 this one spans 20 to 40 and the
    // next 50 to 70, the group's full height of 3.5 h.
    newButton_ = group_->AddButton(CRect(0, h, width, 2 * h), "Create new .DSC descriptor file");
    // The command must differ from 1, or a click on a button would count as OK.
    newButton_->SetCommand(kRadioCmd);
    openButton_ = group_->AddButton(CRect(0, 2.5f * h, width, 3.5f * h), "Open existing .DSC descriptor file");
    openButton_->SetCommand(kRadioCmd);
    group_->SetSelectedButton(0);
    // The base constructor has already shown the window without the group, so it is redrawn here.
    Invalidate();
    Show();
}

xEditChoiceWin::~xEditChoiceWin() = default;

BOOLEAN xEditChoiceWin::DoCommand(long command, void* data) {
    if (command == 1) {
        Hide();
        // Without SetResult the pointer is null and nothing is stored. The cast relies on
        // SetResult taking a 32-bit integer pointer.
        if (auto* result = static_cast<std::int32_t*>(data_)) {
            const int selected = group_->GetSelectedButton();
            if (group_->GetButton(selected) == newButton_) *result = 32001;
            else if (group_->GetButton(selected) == openButton_) *result = 32002;
        }
    }
    return xGridEdWin::DoCommand(command, data);
}
