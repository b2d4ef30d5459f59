/*
 * Shows each component's weighting coefficients in a table on its own tab page. The caller adds a
 * page first and then binds a matrix to the table it got back. The window holds the connections
 * but not the matrices, which must outlive it.
 */
#include "deconvolution/xErrWeightFuncDlg.h"

#include "numeric/xLabelledMatrix.h"
#include "sysdesc/xTRClasf.h"
#include "graphs/xTabCtrl.h"
#include "ui/xTdiTable.h"

namespace {
const char* const kHelp =
    "      <Error Weighting Function Definition Dialog>\n These coefficients will be used in 'Deconvolution' to \n"
    " weight the objective function individually for each \n channel. Values have to be defined within (-1,+1) "
    "range.\n For Frequency Domain data the InPhase weights are stored \n in the left half of the table and "
    "Quadrature in it's right.";
} // namespace

xErrWeightFuncDlg::xErrWeightFuncDlg(CDocument* doc, const CRect& frame)
    : xDoneHelpWin(doc, frame, "Weighting Function Dialog") {
    tabs_ = new xTabCtrl(this, GetWorkArea());
    SetText(kHelp);
    Show();
    Invalidate();
}

// The connections go before the base class takes the window down.
xErrWeightFuncDlg::~xErrWeightFuncDlg() { connections_.clear(); }

xTdiTable* xErrWeightFuncDlg::AddComponentPage(std::int32_t id) {
    if (!tabs_) return nullptr;
    xTabPage* page = tabs_->AddTab(RWCString(xTRClasf::ComponentName(id)));
    if (!page || !page->GetView()) return nullptr;
    const CRect frame = page->GetView()->GetLocalFrame();
    table_ = new xTdiTable(page->GetView(), frame, CFont());
    table_->InitTable(7, page->IsSelected() != 0, FALSE, FALSE, FALSE, FALSE, FALSE, 0);
    tabs_->ArrangeTabs();
    return table_;
}

void xErrWeightFuncDlg::BindMatrix(xTdiTable* table, xLabelledMatrix* matrix) {
    if (!table || !matrix) return;
    connections_.push_back(std::make_unique<xTdiTableConnection>(matrix, table));
    // Table cells count from 0 whatever the matrix's own bounds: columns 1 to 20 appear as cells 0
    // to 19.
    table->SetCellBounds(0, matrix->GetNRows() - 1, 0, matrix->GetNCols() - 1);
    CTdiListValue rows;
    rows.Append(new CTdiStringValue("Weight"));
    rows.Reset();
    table->GetTdiSource()->DoUpdateModel(0, kRowLabelsEvent, &rows);
    // Sent after the connection is made, so that the table receives the matrix's shape and column
    // labels.
    matrix->DoUpdateModel(0, xLabelledMatrix::kShapeEvent, nullptr);
    matrix->DoUpdateModel(0, xLabelledMatrix::kColumnLabelsEvent, nullptr);
}
