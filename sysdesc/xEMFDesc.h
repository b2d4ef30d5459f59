// The data format of the survey's ASCII files: comment lines at the head of
// every file, items per record, and the 1-based position of every item of
// interest in a record (0 = absent): twelve standard items, the EM values of
// every component (channels, or in-phase and quadrature values per
// frequency) and the user defined items, among them "z(ASL)".
#pragma once

#include "sysdesc/xTRClasf.h"

#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "rw/collect.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <iosfwd>

class xEMFDesc : public RWCollectable {
public:
    // The twelve standard items in the order of the section's item table.
    enum Item {
        kLine, kFID, kEast, kNorth, kZTopo, kAltitude,
        kRxPitch, kRxRoll, kRxYaw, kTxPitch, kTxRoll, kTxYaw,
        kStandardItems
    };
    static const char* StandardLabel(int item);
    static std::int32_t StandardClass(int item);
    static constexpr const char* kRuleLine = "----------------------";
    static constexpr const char* kUserItemsCaption = "User Defined Items";
    static constexpr const char* kZASL = "z(ASL)";

    // Columns 1..n (n below 1 taken as 1) of the position matrices.
    explicit xEMFDesc(std::int32_t n = 1);
    xEMFDesc(const xEMFDesc& o);
    xEMFDesc& operator=(const xEMFDesc& o);
    ~xEMFDesc() override;

    // --- fields ---
    std::int32_t GetCommentLines() const { return commentLines_; }
    void SetCommentLines(std::int32_t n) { commentLines_ = n; }
    std::int32_t GetItemsPerRecord() const { return itemsPerRecord_; }
    void SetItemsPerRecord(std::int32_t n) { itemsPerRecord_ = n; }
    std::int32_t GetPosition(Item item) const { return standard_[item]; }
    void SetPosition(Item item, std::int32_t pos) { standard_[item] = pos; }
    const RWCString& GetSampleFileName() const { return sampleFile_; }
    void SetSampleFileName(const RWCString& s) { sampleFile_ = s; }
    const RWCString& GetTitle() const { return title_; }
    void SetTitle(const RWCString& s) { title_ = s; }
    std::int32_t GetVersion() const { return version_; }
    // Selects the layout the next read expects: 9, or an older one.
    void SetVersion(std::int32_t v) { version_ = v; }
    bool IsGeosoft() const { return geosoft_ != 0; }
    void SetGeosoft(bool on) { geosoft_ = on ? 1 : 0; }
    // In-phase/quadrature pairs (frequency domain) or channels.
    bool IsInPhaseQuadrature() const { return inPhaseQuadrature_ != 0; }
    void SetInPhaseQuadrature(bool on) { inPhaseQuadrature_ = on ? 1 : 0; }

    const FloatMatrix& GetChannelPositions() const { return channels_; }
    FloatMatrix& GetChannelPositions() { return channels_; }
    const FloatMatrix& GetQuadraturePositions() const { return quadrature_; }
    FloatMatrix& GetQuadraturePositions() { return quadrature_; }
    const FloatMatrix& GetInPhasePositions() const { return inPhase_; }
    FloatMatrix& GetInPhasePositions() { return inPhase_; }

    // User items: titles (collectable strings) and positions (collectable
    // integers), parallel and owned by the format.
    const RWOrdered& GetUserTitles() const { return userTitles_; }
    const RWOrdered& GetUserPositions() const { return userPositions_; }
    std::size_t GetNumberOfUserItems() const { return userTitles_.entries(); }
    RWCString GetUserTitle(std::size_t i) const;
    std::int32_t GetUserPosition(std::size_t i) const;
    void AppendUserItem(const RWCString& title, std::int32_t position);
    void SetUserPosition(std::size_t i, std::int32_t position);
    // Removes the title and the position of user item i (nothing when
    // there is none).
    void RemoveUserItem(std::size_t i);
    void ClearUserItems();
    // Every position of a record in a fixed order (collectable integers),
    // as RebuildItemPositions made it.
    const RWOrdered& GetItemPositions() const { return itemPositions_; }

    // --- components and positions ---
    const xTRClasf& GetComponents() const { return components_; }
    xTRClasf& GetComponents() { return components_; }
    std::int32_t GetChannelCount(std::int32_t id) const { return components_.Entry(id); }
    void SetChannelCount(std::int32_t count, std::int32_t id) { components_.Entry(id) = count; }
    void SetComponents(const xTRClasf& c) { components_ = c; }
    std::int32_t GetNumberOfColumns() const { return channels_.GetNCols(); }
    // The position of the first user item titled "z(ASL)"; 0 when none.
    std::int32_t GetZASLPosition() const;
    // New copies of the user titles without the first "z(ASL)"; the caller
    // owns the strings.
    RWOrdered GetUserItemTitles() const;
    void ResizePositions(std::int32_t n);
    // Columns 1..the largest entry of the components (no lower bound).
    void FitPositionsToComponents();
    void ClearPositions(std::int32_t id);
    void ResetComponent(std::int32_t id, std::int32_t count);
    void UpdateComponents();
    bool IsRandomPositioning() const;
    void RebuildItemPositions();
    void AddPositions(const xEMFDesc& o);
    LongArray GetComponentOffsets() const;
    void CopyMissingTransmitters(const xEMFDesc& o);
    bool operator==(const xEMFDesc& o) const;
    bool HasSameTitles(const xEMFDesc& o) const;

    // Finds a position that cannot index a record of GetItemsPerRecord()
    // items (below 0 or above the count): the standard items, the user
    // items and the cells of the present components in the matrices of the
    // current mode. Answers false when every position is in range;
    // otherwise the item's label and the position.
    bool FindPositionOutOfRange(RWCString& label, std::int32_t& position) const;

    // --- text form ---
    // Writes the version 9 section.
    void Write(std::ostream& os) const;
    // Writes the older layout, with the orientation lines.
    void WriteLegacy(std::ostream& os) const;
    void ReadVersion9(std::istream& is);
    void ReadLegacy(std::istream& is);
    // An abbreviated older layout: seven integers (comment lines, items,
    // line, FID, east, north, z_topo) and the first channel position; the
    // channels of one z-transmitter component follow it in sequence.
    bool ReadSequential(std::istream& is, std::int32_t kind);
    static void WritePositionTable(std::ostream& os, const FloatMatrix& m);
    // Splits an item line at blanks, tabs and line feeds into title,
    // position and class; unreadable numbers are 0.
    static void ParseItemLine(const RWCString& line, RWCString& title, std::int32_t& position,
                              std::int32_t& itemClass);

    friend std::ostream& operator<<(std::ostream& os, const xEMFDesc& f);
    // Version 9 or the older layout as SetVersion chose, then the item
    // positions are rebuilt.
    friend std::istream& operator>>(std::istream& is, xEMFDesc& f);

private:
    void copyFrom(const xEMFDesc& o);
    void readTable(std::istream& is, FloatMatrix& m);
    void readPositionTables(std::istream& is);
    bool firstPositionSet(std::int32_t c) const;

    std::int32_t commentLines_ = 0;
    std::int32_t itemsPerRecord_ = 0;
    std::int32_t standard_[kStandardItems] = {};
    RWOrdered userTitles_;
    RWOrdered userPositions_;
    RWOrdered itemPositions_;
    FloatMatrix channels_;
    FloatMatrix quadrature_;
    FloatMatrix inPhase_;
    RWCString sampleFile_;
    RWCString title_{"DATA FORMAT"};
    std::int32_t version_ = 9;
    xTRClasf components_;
    std::int16_t geosoft_ = 0;
    std::int16_t inPhaseQuadrature_ = 0;
};
