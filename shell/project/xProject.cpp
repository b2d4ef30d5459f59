/*
 * Shares one descriptor object among the processes of a project by counting its users: the first
 * open loads it, later opens only raise the count, and the last release closes and deletes it.
 */
#include "shell/project/xProject.h"

#include "shell/project/xObject.h"
#include "shell/xPrsCont.h"
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_dm.h"

xProject& xProject::Current() {
    static xProject project;
    return project;
}

bool xProject::OpenDescriptor() {
    if (descriptor_) {
        ++descriptorUsers_;
        return true;
    }
    auto* desc = new xEMDesc;
    // The project deletes the descriptor itself, so it must not stay in the application's document
    // list.
    DetachFromApplication(desc);
    desc->SetFile(GetDescriptorFileName(), &GetDescriptorDirectory(), "DSC");
    bool ok;
    if (desc->FileExists()) {
        ok = desc->OpenForInput();
    } else {
        ok = desc->OpenDialog("Open Descriptor file");
        if (!ok) xvt_dm_post_error("xObject: Cannot open DSC file.");
    }
    ok = ok && desc->Load();
    if (!ok) {
        delete desc;
        return false;
    }
    descriptor_ = desc;
    frequencyDomain_ = desc->IsFrequencyDomain() ? 1 : 0;
    ++descriptorUsers_;
    return true;
}

// With two users the first call answers 1, the second closes the descriptor and answers 0, and a
// third answers -1.
std::int32_t xProject::ReleaseDescriptor() {
    if (descriptorUsers_ > 0) --descriptorUsers_;
    if (descriptorUsers_ > 0) return descriptorUsers_;
    if (!descriptor_) return -1;
    CloseDescriptor();
    return 0;
}

void xProject::CloseDescriptor() {
    if (descriptor_) {
        descriptor_->Close();
        delete descriptor_;
    }
    descriptor_ = nullptr;
    descriptorUsers_ = 0;
}

bool xProject::ReloadDescriptor() {
    if (!descriptor_) return false;
    descriptor_->Close();
    bool ok = descriptor_->Load();
    frequencyDomain_ = descriptor_->IsFrequencyDomain() ? 1 : 0;
    return ok;
}
