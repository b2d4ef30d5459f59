// Data-bound tables: a table whose cells, row labels and column labels come
// from a model through data binding. The table's source asks for a cell by
// telling its dependants 20200 with a cell value naming the row and column
// (the model puts the text in), hands an edited cell back with 20201, and
// takes row labels (20202) or column labels (20203) as a list value. The
// edit interpreter shows the cell being edited in red.
#pragma once

#include "powerpp/table.h"

inline constexpr long kCellRequestEvent = 20200;
inline constexpr long kCellEditedEvent = 20201;
inline constexpr long kRowLabelsEvent = 20202;
inline constexpr long kColumnLabelsEvent = 20203;

// The text of one cell and its position.
using xTdiCellValue = CTdiCellValue;

class xTdiTableSource : public CTableTdiSource {
public:
    xTdiTableSource();
    ~xTdiTableSource() override;
    void Prime() override {}
    CTdiValue* GetTableData(const CTableCell& cell) override;
    BOOLEAN PutTableData(const CTableCell& cell, CTdiValue* value) override;
    // 20202 and 20203 with a list value label the rows or the columns.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    // The cell value takes the cell's position and goes to the dependants
    // with the event.
    virtual void NotifyCell(const CTableCell& cell, long event);
    xTdiCellValue* GetCellValue() const { return cellValue_.get(); }

private:
    std::unique_ptr<xTdiCellValue> cellValue_;
};

class xTdiTable : public CTable {
public:
    xTdiTable(CSubview* enclosure, const CRect& frame, const CFont& font, long a = 0, long b = 0, long c = 128,
              long d = 32);
    ~xTdiTable() override;
    // CTable's ITable, then its own source again.
    virtual void InitTable(int policy, BOOLEAN f1, BOOLEAN f2, BOOLEAN f3, BOOLEAN f4, BOOLEAN f5, BOOLEAN f6,
                           unsigned long value);
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    xTdiTableSource* GetTdiSource() const { return source_.get(); }

private:
    std::unique_ptr<xTdiTableSource> source_;
};

// Binds a model to an xTdiTable both ways.
class xTdiTableConnection : public CTdiTableConnection {
public:
    xTdiTableConnection(CNotifier* model, xTdiTable* table);

private:
    std::unique_ptr<CTdiConnection> toModel_;
    std::unique_ptr<CTdiConnection> toTable_;
};

class xTableEditInterpreter : public CTableTextInterpreter {
public:
    explicit xTableEditInterpreter(CTable* view);
    ~xTableEditInterpreter() override;
    // The cell turns red while it is edited; leaving puts its look back.
    void FocusIn(const CTableCell& cell) override;
    void FocusOut() override;
    // Keys go to the view.
    BOOLEAN Key(int key) override;

private:
    CTableAttributes saved_;
    CTableCell cell_;
};
