// The demo project's descriptor (examples/demo/DEMO.DSC: TzRx and TzRz, 20
// windows), read once for the tests.
#pragma once

#include "sysdesc/xEMDesc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kst::fit {

inline xEMDesc& DemoDescriptor() {
    static xEMDesc* d = [] {
        auto* e = new xEMDesc;
        // The repository root is four folders above this folder's tests/data.
        const std::filesystem::path root =
            std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path();
        std::ifstream is(root / "examples" / "demo" / "DEMO.DSC", std::ios::binary);
        EXPECT_TRUE(is.good());
        EXPECT_TRUE(e->ReadFrom(is));
        return e;
    }();
    return *d;
}

} // namespace kst::fit
