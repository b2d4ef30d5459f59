// The grid control: cells with their attributes, headings as row -1 and
// column -1, drop-down cells, and the events it sends its dialog.
#include "mfc/grid.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

enum { IDD_GRID = 4391, IDC_GRID = 1015 };

const DialogTemplate gridTemplate = {
    IDD_GRID, "Grid", 300, 160, "Sans Serif", 8,
    {{IDC_GRID, "KstGrid", "", 5, 5, 290, 130, WS_BORDER | WS_TABSTOP},
     {IDOK, "BUTTON", "OK", 190, 140, 50, 14, BS_DEFPUSHBUTTON},
     {IDCANCEL, "BUTTON", "Cancel", 245, 140, 50, 14, BS_PUSHBUTTON}}};
DialogTemplateRegistration gridRegistration(&gridTemplate);

class CGridDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CGridDlg() : CDialog(IDD_GRID) {}
    CGridCtrl m_grid;
    std::vector<std::string> events;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_GRID, m_grid); }
    void OnGrid(NMHDR* h, LRESULT*) {
        const auto* nm = reinterpret_cast<const NMGRID*>(h);
        if (h->code == GN_SETUP) events.push_back("setup");
        if (h->code == GN_LCLICKED) events.push_back("click " + std::to_string(nm->col) + "," + std::to_string(nm->row));
        if (h->code == GN_CELLCHANGE)
            events.push_back("move " + std::to_string(nm->oldCol) + "," + std::to_string(nm->oldRow) + " to " +
                             std::to_string(nm->col) + "," + std::to_string(nm->row));
    }
};
BEGIN_MESSAGE_MAP(CGridDlg, CDialog)
ON_NOTIFY(GN_SETUP, IDC_GRID, OnGrid)
ON_NOTIFY(GN_LCLICKED, IDC_GRID, OnGrid)
ON_NOTIFY(GN_CELLCHANGE, IDC_GRID, OnGrid)
END_MESSAGE_MAP()

} // namespace

TEST(Grid, CellsHeadingsDropDownsAndEvents) {
    CGridDlg dlg;
    test::QueueModal([&](CWnd&) {
        CGridCtrl& g = dlg.m_grid;
        EXPECT_EQ(dlg.events, std::vector<std::string>{"setup"});
        dlg.events.clear();
        g.SetNumberCols(3);
        g.SetNumberRows(4);
        EXPECT_EQ(g.QuickSetText(1, -1, "2"), UG_SUCCESS);
        EXPECT_EQ(g.QuickSetText(-1, 2, "2"), UG_SUCCESS);
        EXPECT_EQ(g.QuickGetText(1, -1), CString("2"));
        EXPECT_EQ(g.QuickSetText(3, 0, "x"), UG_ERROR);
        EXPECT_EQ(g.QuickSetText(0, 4, "x"), UG_ERROR);

        CUGCell cell;
        cell.SetText("-");
        cell.SetCellType(UGCT_DROPLIST);
        cell.SetLabelText("-\nline\nFID\n");
        cell.SetBorder(UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK);
        cell.SetTextColor(RGB(0, 0, 255));
        ASSERT_EQ(g.SetCell(0, 0, &cell), UG_SUCCESS);
        CUGCell back;
        g.GetCell(0, 0, &back);
        EXPECT_EQ(back.GetText(), CString("-"));
        EXPECT_EQ(back.GetCellType(), UGCT_DROPLIST);
        EXPECT_EQ(back.GetTextColor(), RGB(0, 0, 255));
        EXPECT_EQ(back.GetLabelText(), CString("-\nline\nFID\n"));

        const int h = g.GetRowHeight(0);
        g.SetRowHeight(0, h * 4 / 3);
        EXPECT_EQ(g.GetRowHeight(0), h * 4 / 3);

        g.GotoCell(0, 0);
        ASSERT_EQ(g.StartEdit(), UG_SUCCESS);
        EXPECT_EQ(test::GridEditorChoices(dlg, IDC_GRID), (std::vector<std::string>{"-", "line", "FID"}));
        EXPECT_TRUE(test::EditGridCell(dlg, IDC_GRID, 0, 0, "FID"));
        EXPECT_EQ(g.QuickGetText(0, 0), CString("FID"));
        EXPECT_TRUE(test::EditGridCell(dlg, IDC_GRID, 1, 0, "typed"));
        EXPECT_EQ(g.QuickGetText(1, 0), CString("typed"));
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"move -1,-1 to 0,0", "move 0,0 to 1,0"}));

        // A read-only cell opens no editor.
        cell.ClearAll();
        cell.SetText("12.5");
        cell.SetReadOnly(TRUE);
        g.SetCell(2, 1, &cell);
        g.GotoCell(2, 1);
        EXPECT_EQ(g.StartEdit(), UG_ERROR);
        g.DeleteCell(2, 1);
        EXPECT_EQ(g.QuickGetText(2, 1), CString(""));

        g.ShowVScroll(FALSE);
        EXPECT_FALSE(g.IsVScrollShown());
        g.EnableUpdate(FALSE);
        g.EnableUpdate(TRUE);
        EXPECT_EQ(g.GetTopRow(), 0);
        EXPECT_EQ(g.GetBottomRow(), 3);
        g.SetDefFontFace("arial");
        EXPECT_EQ(g.GetDefFontFace(), CString("arial"));
        test::Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
