// The Deconvolution's monitor windows and the reconstruction request.
#include "deconvolution/xDataReconstructionDlg.h"

#include "powerpp/native.h"
#include "powerpp/testkit.h"

#include <gtest/gtest.h>

#include <functional>

using pp::test::AppFixture;

TEST(ReconstructionDialog, BoxesToggleTheirBitsOfAWordStartingAtOne) {
    AppFixture fx;
    struct Case {
        const char* name;
        std::function<void(xDataReconstructionDlg*)> ticks;
        std::int32_t word;
    };
    const Case cases[] = {
        {"nothing ticked", [](xDataReconstructionDlg*) {}, 1},
        {"other basis", [](xDataReconstructionDlg* d) { d->GetBasisBox()->Click(); }, 3},
        {"draw", [](xDataReconstructionDlg* d) { d->GetDrawBox()->Click(); }, 5},
        {"both, then basis off",
         [](xDataReconstructionDlg* d) {
             d->GetBasisBox()->Click();
             d->GetDrawBox()->Click();
             d->GetBasisBox()->Click();
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pp::test::ModalScript script;
        script.WhenTitle("Dialog", [&](CWindow* w) {
            auto* d = dynamic_cast<xDataReconstructionDlg*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetFrame().Width(), 500);
            EXPECT_EQ(d->GetFrame().Height(), 100);
            c.ticks(d);
            d->Close();
        });
        EXPECT_EQ(xDataReconstructionDlg::Ask(), c.word);
        EXPECT_EQ(script.Ran(), 1);
    }
}
