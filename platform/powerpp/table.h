// Tables: a native grid of text cells that asks its source for each cell
// and hands an edited cell back to it. A data-binding source (CTableTdiSource)
// is a notifier the model is bound to; a text interpreter edits a cell's
// text and may change the cell's look meanwhile.
#pragma once

#include "powerpp/native.h"

#include <map>
#include <memory>
#include <vector>

class CTable;

// A cell's look: its text colour and font.
struct CTableAttributes {
    COLOR color = COLOR_UNSET;
    CFont font;
    bool empty = true;   // nothing set
    bool operator==(const CTableAttributes&) const = default;
};

// Gives the table its cells and takes edited ones back.
class CTableSource {
public:
    virtual ~CTableSource() = default;
    virtual void Prime() {}
    // The cell's value (owned by the source); null for an empty cell.
    virtual CTdiValue* GetTableData(const CTableCell& cell) = 0;
    // Takes an edited value; FALSE when it refuses it.
    virtual BOOLEAN PutTableData(const CTableCell& cell, CTdiValue* value) = 0;
};

// A source the model is bound to through data binding.
class CTableTdiSource : public CNotifier, public CTableSource {
    PP_DECLARE_TYPE(CTableTdiSource)
public:
    CTableTdiSource() = default;
    CTable* GetTable() const { return table_; }
    void SetTable(CTable* t) { table_ = t; }

private:
    CTable* table_ = nullptr;
};

// Edits a cell's text: focus comes in, keys arrive, focus leaves (which
// hands the text to the table's source).
class CTableTextInterpreter {
public:
    CTableTextInterpreter(CTable* view, long txAttrs = 16, float margin = 32, long limit = 32, long command = NULLcmd,
                          BOOLEAN a = TRUE, BOOLEAN b = TRUE);
    virtual ~CTableTextInterpreter() = default;
    CTable* GetView() const { return view_; }
    virtual void FocusIn(const CTableCell& cell);
    virtual void FocusOut();
    virtual BOOLEAN Key(int key);
    BOOLEAN HasFocus() const { return focused_; }
    const CTableCell& GetCell() const { return cell_; }

protected:
    CTable* view_;

private:
    CTableCell cell_;
    BOOLEAN focused_ = FALSE;
};

class CTable : public CNativeView {
    PP_DECLARE_TYPE(CTable)
public:
    CTable(CSubview* enclosure, const CRect& frame, const CFont& font, long a = 0, long b = 0, long c = 128,
           long d = 32);
    ~CTable() override;

    // The selection policy, six flags and a value; the source is dropped.
    void ITable(int policy, BOOLEAN f1, BOOLEAN f2, BOOLEAN f3, BOOLEAN f4, BOOLEAN f5, BOOLEAN f6, unsigned long value);
    void SetSource(CTableSource* source);   // not owned
    CTableSource* GetSource() const { return source_; }
    void SetInterpreter(CTableTextInterpreter* interpreter);   // owned
    CTableTextInterpreter* GetInterpreter() const { return interpreter_.get(); }
    void SetSelectionPolicy(int p) { policy_ = p; }
    int GetSelectionPolicy() const { return policy_; }

    // Rows first .. last and columns first .. last; the cells are asked of
    // the source again.
    void SetCellBounds(int firstRow, int lastRow, int firstCol, int lastCol);
    int GetFirstRow() const { return firstRow_; }
    int GetLastRow() const { return lastRow_; }
    int GetFirstCol() const { return firstCol_; }
    int GetLastCol() const { return lastCol_; }
    void SetRowLabel(int row, const RWCString& text);
    void SetColumnLabel(int col, const RWCString& text);
    RWCString GetRowLabel(int row) const;
    RWCString GetColumnLabel(int col) const;

    // Asks the source for every cell again.
    void Refresh();
    RWCString GetCellText(const CTableCell& cell) const;
    CTableAttributes GetCellAttributes(const CTableCell& cell) const;
    void SetCellAttributes(const CTableCell& cell, const CTableAttributes& a);
    // As the user would: focus into the cell, the text typed, focus out.
    void EditCell(const CTableCell& cell, const RWCString& text);
    // The interpreter's hand-back: the text to the source, then the cell
    // shows what the source keeps.
    BOOLEAN CommitCell(const CTableCell& cell, const RWCString& text);

    struct TableImpl;

private:
    void ShowCell(const CTableCell& cell, const RWCString& text);
    void ApplyAttributes(const CTableCell& cell);
    CTableSource* source_ = nullptr;
    std::unique_ptr<CTableTextInterpreter> interpreter_;
    int policy_ = 0;
    int firstRow_ = 0, lastRow_ = -1, firstCol_ = 0, lastCol_ = -1;
    std::map<std::pair<int, int>, CTableAttributes> attrs_;
    std::map<int, RWCString> rowLabels_, colLabels_;
    std::unique_ptr<TableImpl> table_;
};

// Binds a model to a table's data-binding source.
class CTdiTableConnection {
public:
    CTdiTableConnection(CNotifier* model, CTable* table, long a = -1, long b = -1, long command = NULLcmd,
                        BOOLEAN c = TRUE, void* factory = nullptr);
    virtual ~CTdiTableConnection() = default;
    CNotifier* GetModel() const { return model_; }
    CTable* GetTable() const { return table_; }

private:
    CNotifier* model_;
    CTable* table_;
};
