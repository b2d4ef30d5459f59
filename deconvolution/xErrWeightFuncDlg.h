// xErrWeightFuncDlg: the window in which the user types the user-defined
// error-weighting coefficients of the deconvolution: one tab page per
// component, each a table of one row ("Weight") with a cell per channel,
// bound to the component's matrix so that an edited cell changes the
// coefficient at once. "Done" closes it.
#pragma once

#include "ui/xDoneHelpWin.h"

#include <cstdint>
#include <memory>
#include <vector>

class xLabelledMatrix;
class xTabCtrl;
class xTdiTable;
class xTdiTableConnection;

class xErrWeightFuncDlg : public xDoneHelpWin {
public:
    xErrWeightFuncDlg(CDocument* doc, const CRect& frame);
    ~xErrWeightFuncDlg() override;

    // A new tab page named after the component with a table over it; null
    // when no page can be added.
    xTdiTable* AddComponentPage(std::int32_t id);
    // Binds the matrix to the table both ways (cells, labels), row 0
    // labelled "Weight".
    void BindMatrix(xTdiTable* table, xLabelledMatrix* matrix);
    xTabCtrl* GetTabCtrl() const { return tabs_; }
    xTdiTable* GetLastTable() const { return table_; }

private:
    xTabCtrl* tabs_ = nullptr;
    xTdiTable* table_ = nullptr;
    std::vector<std::unique_ptr<xTdiTableConnection>> connections_;
};
