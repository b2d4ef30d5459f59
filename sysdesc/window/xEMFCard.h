// The "Data Format" card of the System Description window: the user opens a
// sample of the survey's ASCII data files, states how many comment lines
// open a file and how many items a record holds, has the first two records
// parsed into a grid and says, column by column in drop-down lists, which
// item each record position holds. Every decision goes at once into the
// descriptor's data format (xEMFDesc); the card owns only its controls and
// working data. While it is current it adds the "User Item" submenu (add
// and remove user defined items) to the Edit menu.
#pragma once

#include "ui/xCard.h"

#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <cstdint>
#include <vector>

class NButton;
class NCheckBox;
class NListButton;
class NScrollText;
class xEMFDesc;
class xEditBox;
class xTxtGrd;

class xEMFCard : public xCard {
    PP_DECLARE_TYPE(xEMFCard)
public:
    // Control ids.
    enum : long {
        kSampleViewId = 1999,
        kCommentLinesId = 2000,
        kItemsPerRecordId = 2001,
        kGridId = 2002,
        kRandomBoxId = 2004,
        kGeosoftBoxId = 2005,
        kParseButtonId = 2006,
        kFirstListId = 7500,
    };
    // Commands.
    static constexpr long kParseCmd = 14006;
    static constexpr long kOpenSampleCmd = 14007;
    static constexpr long kReplaceSampleCmd = 14008;
    static constexpr long kGeosoftOnCmd = 14009;
    static constexpr long kGeosoftOffCmd = 14010;
    static constexpr long kRandomOnCmd = 2500;
    static constexpr long kRandomOffCmd = 2501;
    static constexpr long kItemSelectedCmd = 7500;
    // The "User Item" submenu of the Edit menu.
    static constexpr long kUserItemMenuTag = 3552, kAddUserItemTag = 3553, kRemoveUserItemTag = 3554,
                          kEditUserItemTag = 3555;
    // Record positions shown side by side at most.
    static constexpr int kMaxVisibleColumns = 8;

    xEMFCard(xEMFDesc* desc, CWindow* window, const CRect& frame);
    ~xEMFCard() override;

    // Set by the document after it changed the component set, the channel
    // counts or the domain of the descriptor.
    void SetRebuildNeeded(std::int16_t flag) { rebuildNeeded_ = flag; }
    std::int16_t IsRebuildNeeded() const { return rebuildNeeded_; }
    BOOLEAN IsSampleLoaded() const { return sampleLoaded_ != 0; }
    // Rebuilds the choices and, when needed, the item-selection area.
    void Refresh();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Takes the edited counts when a sample is loaded; false, with the
    // reason, while a required position is undefined.
    BOOLEAN CanClose(RWCString& message) override;
    BOOLEAN ActivateMenus() override;
    void AddMenus(CMenuBar* bar) override;
    BOOLEAN UpdateMenus(CMenuBar* bar) override;
    void RemoveMenus(CMenuBar* bar) override;
    BOOLEAN FirstActivation() { return TRUE; }

    // --- item assignment ---
    // The entries of every item list: "***", the twelve standard items, the
    // user items, the channel choices of the present components.
    void BuildChoices();
    const std::vector<RWCString>& GetChoices() const { return choices_; }
    // Selects in list k the item that holds its record position.
    void ShowAssignment(int k);
    void ShowAllAssignments();
    // The choice of list k goes into the data format.
    void OnItemSelected(int k);
    void AddUserItem();
    void RemoveUserItem();

    // --- state, for the document and for tests ---
    bool IsRandomPositioning() const { return random_ != 0; }
    int GetVisibleColumns() const { return visibleColumns_; }
    int GetFirstVisibleColumn() const { return firstVisible_; }
    NListButton* GetList(int k) const;
    xTxtGrd* GetGrid() const;
    NScrollText* GetSampleView() const;
    const FloatMatrix& GetSampleValues() const { return sample_; }
    const RWCString& GetSamplePath() const { return samplePath_; }
    xEMFDesc* GetFormat() const { return desc_; }
    // Whether the invalidated-positions question is still asked (one flag
    // for every data format card of the run).
    static bool& WarnOnModeChange();

private:
    bool OpenSampleFile();
    bool ReopenSampleFile();
    void ShowSampleLines(const RWCString& path);
    void BuildLayout();
    bool ValidateCounts();
    void ParseSample();
    void BuildSelectionArea();
    void DeleteSelectionArea();
    void Parse();
    void ChangeMode(bool random);
    bool AskProceed(const char* message);
    void MarkChanged();
    CPoint WindowCentre() const;

    // Record position of list k (1-based).
    std::int32_t PositionOf(int k) const { return firstVisible_ + k + 1; }
    void ReleasePosition(std::int32_t p);
    bool AssignPosition(std::int32_t& slot, std::int32_t p, int k);
    void FillSequential(FloatMatrix& m, std::int32_t c, std::int32_t first, std::int32_t step);
    void FreePosition(std::int32_t p);
    int ChoiceIndex(const RWCString& text) const;
    bool DecodeChannel(const RWCString& choice, std::int32_t& component, std::int32_t& channel, FloatMatrix*& m);
    void SetListTo(int k, int choice);

    xEMFDesc* desc_;
    std::int16_t rebuildNeeded_ = 0;
    std::int16_t sampleLoaded_ = 0;
    std::vector<RWCString> choices_;
    FloatMatrix sample_{1, 1};
    // The sample as the descriptor names it (a chosen one: its folder, "\"
    // and its name), whether it was chosen on this card, and where it was
    // found on this host.
    RWCString samplePath_;
    bool samplePathIsNew_ = false;
    RWCString hostSamplePath_;
    std::int16_t random_ = 0;
    int visibleColumns_ = 0;
    int firstVisible_ = 0;
    NButton* parseButton_ = nullptr;
    NButton* replaceButton_ = nullptr;
    xEditBox* commentBox_ = nullptr;
    xEditBox* itemsBox_ = nullptr;
    NCheckBox* randomBox_ = nullptr;
    NCheckBox* geosoftBox_ = nullptr;
    xTxtGrd* grid_ = nullptr;
    std::vector<NListButton*> lists_;
};
