#include "inversion/xInvPrs.h"

#include "shell/project/xProcessStub.h"
#include "xvt/xvt_dm.h"

xInvCont::xInvCont(std::int32_t id) : xAPCont(id) { SetTitle("Inverter"); }

xInvPrs::xInvPrs(CApplication* app, long id) : xAnmPicker(app, id) {
    TakeParameters(new xInvCont(706));
    SetProcessDir("Inverter/");
    descriptorOpen_ = OpenEMDescriptor();
    if (!descriptorOpen_) {
        xvt_dm_post_error("xInvPrs() : Failed to open EM descriptor.");
        DoCommand(kQuitCmd, this);
    }
}

xInvPrs::~xInvPrs() {
    if (descriptorOpen_) ReleaseEMDescriptor();
}

void xInvPrs::Execute(int) { new xNotImplementedWin(this, StubWhere(), StubTitle()); }
