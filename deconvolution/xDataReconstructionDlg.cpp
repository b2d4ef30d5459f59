/*
 * Asks the user for options through two check boxes and returns them as one word. Ask owns that
 * word on its stack and passes its address to the window. DoCommand changes the word while the
 * modal loop runs, and Ask returns it once DoModal is over.
 */
#include "deconvolution/xDataReconstructionDlg.h"

#include "powerpp/application.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"

namespace {

CRect CentredFrame() {
    const float w = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    const float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
    return CRect(w / 2 - 250, h / 2 - 50, w / 2 + 250, h / 2 + 50);
}

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

} // namespace

xDataReconstructionDlg::xDataReconstructionDlg(std::int32_t* options)
    : xAppWin(TaskDocument(), CentredFrame(), "Dialog", WSF_DECORATED | WSF_CLOSE, W_MODAL, 9001,
              reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW))),
      options_(options) {
    new CText(this, CPoint(10, 5), "The process'll create a data reconstruction");
    basis_ = new NCheckBox(this, CRect(10, 30, 490, 52), "Select different Wave Basis functions");
    basis_->SetSelectCommand(kOtherBasisCmd);
    basis_->SetDeselectCommand(kOtherBasisCmd);
    draw_ = new NCheckBox(this, CRect(10, 58, 490, 80), "Draw reconstructed data");
    draw_->SetSelectCommand(kDrawCmd);
    draw_->SetDeselectCommand(kDrawCmd);
}

BOOLEAN xDataReconstructionDlg::DoCommand(long command, void* data) {
    if (command == kOtherBasisCmd || command == kDrawCmd) {
        // Each command value is also the bit it flips, and a box sends the same command on select
        // and deselect. Starting from 1, ticking the first box gives 3, ticking the second 7, and
        // clearing the first 5.
        if (options_) *options_ ^= static_cast<std::int32_t>(command);
        return TRUE;
    }
    return xAppWin::DoCommand(command, data);
}

std::int32_t xDataReconstructionDlg::Ask() {
    std::int32_t options = 1;
    auto* dialog = new xDataReconstructionDlg(&options);
    dialog->DoModal();
    return options;
}
