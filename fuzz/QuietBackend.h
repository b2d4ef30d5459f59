// The dialog backend of the fuzz targets: messages are dropped, questions
// take the first button, and a fatal exit stops the run with its text.
#pragma once

#include "xvt/xvt_dm.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kst::fuzz {

class QuietBackend : public xvt::DialogBackend {
public:
    void Post(xvt::Gravity, const std::string&) override {}
    int Ask(const std::string&, const char*, const char*, const char*) override { return 0; }
    bool StringPrompt(const std::string&, std::string&) override { return false; }
    void Fatal(const std::string& text) override {
        std::fprintf(stderr, "fatal exit: %s\n", text.c_str());
        std::abort();
    }
};

// Installs the backend once.
inline void InstallQuietBackend() {
    static QuietBackend backend;
    xvt::SetDialogBackend(&backend);
}

} // namespace kst::fuzz
