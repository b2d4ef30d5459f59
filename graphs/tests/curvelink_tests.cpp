// A spreadsheet's data shown by a linked curve of a graph port.
#include "graphs/xCurveLink.h"

#include "numeric/FloatMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xSheetWin.h"

#include "testsupport.h"

using pp::test::AppFixture;

TEST(CurveLink, TheCurveFollowsTheSheetAndIsClearedBelowTwoRows) {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 720, 420), "linked");
    auto* port = new x2DGPort(win, CRect(350, 20, 690, 300), 0, 0);
    auto* curve = new x2DCurve(port);
    xCurveLink link(curve);
    auto* sheet = new xSheetWin(win, CRect(10, 10, 330, 250), 5, 2, 20, 2);
    sheet->SetLinkedCurve(&link);
    EXPECT_EQ(sheet->GetLinkedCurve(), &link);

    FloatMatrix m(3, 2);
    for (int i = 0; i < 3; ++i) {
        m(i, 0) = static_cast<float>(i);
        m(i, 1) = static_cast<float>(10 * i);
    }
    sheet->SetData(&m, TRUE);
    ASSERT_NE(curve->GetYArray(), nullptr);
    EXPECT_EQ(curve->GetYArray()->GetLength(), 3);
    EXPECT_EQ(curve->GetYMax(), 20.0f);

    // A value typed into the grid reaches the curve.
    sheet->SelectCell(2, 1);
    sheet->GetEntry()->SetText("35");
    sheet->DoCommand(kCellCommitCmd, sheet->GetGrid()->GetCurrent());
    EXPECT_EQ(curve->GetYMax(), 35.0f);

    // One complete row: the curve is cleared.
    FloatMatrix one(1, 2);
    sheet->SetData(&one, TRUE);
    EXPECT_TRUE(curve->GetYArray() == nullptr || curve->GetYArray()->GetLength() == 0);
    sheet->SetLinkedCurve(nullptr);
    win->Close();
    pp::test::Pump();
}
