// Grid editor windows: small modal windows that edit one value or one small
// record the caller owns. A content control (the user item, view id 3456)
// stands above a row with "OK" (command 1, also the Enter key) and "Cancel"
// (command 2). The caller constructs the window centred on a point, hands
// it the data with SetUpUserItem, runs it modally and then reads the
// program-wide cancelled flag: after OK the window has written the edited
// values back; after Cancel the data are untouched.
#pragma once

#include "powerpp/window.h"

#include <cstdint>

class FloatArray;
class FloatMatrix;
class RWCollectableString;
class RWOrdered;
class xVector3;
class xEdGrid;
class xSheetWin;
class NTextEdit;

inline constexpr long kUserItemId = 3456;
inline constexpr long kSelListId = 1236;

class xGridEdWin : public CWindow {
public:
    // A window width by height centred on the point, kept 10 pixels inside
    // the task window; resets the cancelled flag.
    xGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title, int width, int height);
    ~xGridEdWin() override;

    // The flag shared by every grid editor: 0 at construction, 1 after Cancel.
    static std::int16_t GetCancelled();
    static std::int16_t* CancelledFlag();

    // 1 (OK) applies the user item and closes when it agrees; 2 (Cancel)
    // sets the cancelled flag and closes; others go to the document.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // Enter acts as OK.
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    // Reads the user item back into the data; whether the window may close.
    virtual std::int16_t ApplyUserItem() { return 1; }

    void CreateButtons();
    // The window width by height, centred in the task window; FALSE (and no
    // change) when that does not fit.
    BOOLEAN ResizeCentred(int width, int height);
    void CentreOnScreen();
    void SetItemStyle(const RWCString& format, const CFont& font, float labelWidth, float rowHeight, float spacing);

    int GetButtonTop() const { return buttonTop_; }
    int GetContentTop() const { return contentTop_; }
    // Where the user item goes: (10, content top + 10, W − 10, button top − 10).
    CRect UserItemFrame() const;
    CView* GetUserItem() const { return FindSubview(kUserItemId); }

protected:
    // Shows the subviews and redraws the window.
    void ShowItem();
    void* data_ = nullptr;
    int buttonTop_ = 0;
    int contentTop_ = 0;
    RWCString numberFormat_;
    CFont itemFont_;
    float labelWidth_ = 90;
    float rowHeight_ = 23;
    float itemSpacing_ = 1;
};

// x, y and z of a point in three edit boxes.
class xPosGridEdWin : public xGridEdWin {
public:
    xPosGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title);
    void SetUpUserItem(xVector3* point);
    std::int16_t ApplyUserItem() override;
};

// x, y and z in edit rows with check boxes (the boxes start ticked by the
// whole-number parts; one box at a time).
class xPosFloatGridEdWin : public xGridEdWin {
public:
    xPosFloatGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title);
    void SetUpUserItem(xVector3* point);
    std::int16_t ApplyUserItem() override;
};

// Labelled values, with an optional blue header text above them.
class xWaveGridEdWin : public xGridEdWin {
public:
    xWaveGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title, const RWCString& header, float width);
    void SetUpUserItem(FloatArray* values, const RWOrdered& labels);
    std::int16_t ApplyUserItem() override;
    NTextEdit* GetHeader() const { return header_; }

private:
    NTextEdit* header_ = nullptr;
};

// A float matrix in a spreadsheet grid of at least minRows × minCols.
class xBipoleGridEdWin : public xGridEdWin {
public:
    xBipoleGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title);
    void SetMinRows(int n) { minRows_ = n; }
    void SetMinCols(int n) { minCols_ = n; }
    void SetVisibleRows(int n) { visibleRows_ = n; }
    void SetVisibleCols(int n) { visibleCols_ = n; }
    int GetMinRows() const { return minRows_; }
    int GetMinCols() const { return minCols_; }
    int GetVisibleRows() const { return visibleRows_; }
    int GetVisibleCols() const { return visibleCols_; }
    void SetUpUserItem(FloatMatrix* m);
    std::int16_t ApplyUserItem() override;
    xSheetWin* GetSheet() const;

private:
    int minRows_ = 5;
    int minCols_ = 3;
    int visibleRows_ = 5;
    int visibleCols_ = 3;
};

// A matrix of exactly rows × cols in an editable grid with labels.
class xMtGridEdWin : public xGridEdWin {
public:
    xMtGridEdWin(CDocument* doc, const CPoint& centre, int rows, int cols, const RWCString& title);
    void SetUpUserItem(FloatMatrix* m, const RWOrdered& rowLabels, const RWOrdered& colLabels);
    std::int16_t ApplyUserItem() override;
    xEdGrid* GetGrid() const { return grid_; }

private:
    xEdGrid* grid_ = nullptr;
    int rows_;
    int cols_;
};

// One float under a prompt.
class xTolGridEdWin : public xGridEdWin {
public:
    xTolGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt);
    void SetUpUserItem(float* value);
    std::int16_t ApplyUserItem() override;

private:
    RWCString prompt_;
};

// One whole number under a prompt.
class xIterGridEdWin : public xGridEdWin {
public:
    xIterGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt);
    void SetUpUserItem(std::int32_t* value);
    std::int16_t ApplyUserItem() override;

private:
    RWCString prompt_;
};

// One text under a prompt.
class xUserItemGridEdWin : public xGridEdWin {
public:
    xUserItemGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt);
    void SetUpUserItem(RWCString* text);
    std::int16_t ApplyUserItem() override;

private:
    RWCString prompt_;
};

// A matrix's rows in a two-column table.
class CTable;
class xTableGridEdWin : public xGridEdWin {
public:
    xTableGridEdWin(CDocument* doc, const CPoint& centre, long unused = 0);
    void SetUpUserItem(FloatMatrix* m);
    CTable* GetTable() const { return table_; }

private:
    CTable* table_ = nullptr;
};

// One of a list of strings in a drop-down list; the caller's int reads −1
// after Cancel.
class xSelGridEdWin : public xGridEdWin {
public:
    xSelGridEdWin(CDocument* doc, const CPoint& centre, const RWOrdered& strings, const RWCString& prompt);
    void SetUpUserItem(std::int32_t* index);
    std::int16_t ApplyUserItem() override;

private:
    RWCString prompt_;
};
