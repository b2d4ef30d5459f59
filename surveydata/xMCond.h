// xMCond: the conductivity multi-file (type "CND") of a conductivity-depth
// image; xMCondCross: the cross-component file (type "CRS").
//
// Records: 14 standard columns (15 from version 12: "FID", "East",
// "North", "Z", "Altitude", "Distance", "Error", "RL", "IL", "TSC", "ASC",
// "FitDepth", "M1", "M2", "Permittivity"), then one area of
// (set components + 1) x layers values, then the data blocks, one column
// per depth level: block 0 discrete conductivity, block 1 layered
// conductivity and, from version 13, block 2 apparent conductance. No
// orientation items.
//
// The base header's component count holds the number of blocks and its
// channel table the block widths (bounds 0 .. blocks - 1). Header
// extension, little-endian:
//   depths     int32 first, int32 last, floats (negative metres)
//   weights    int32 101, int32 109, 9 floats
//   histogram  int32 r0, r1, c0, c1, floats row by row (version 8 and later)
//   int32 basis type, int32 background (version 10 and later)
//   int32 layers (version 11 and later)
// CRS adds the classes (int32 first, int32 last, floats) and the two
// source component ids (int32 1, int32 2, two int32).
#pragma once

#include "numeric/FloatMatrix.h"
#include "rw/ordcltn.h"
#include "surveydata/BinaryIO.h"
#include "surveydata/xMFile.h"

class xEMDesc;

class xMCond : public xMFile {
public:
    static constexpr float kMissing = -32767.0f;

    xMCond();

    void UpdateRanges(xMLine& line) override;
    void WriteHeader() override;
    bool ReadHeader() override;
    std::int32_t GetNumberOfStandardItems() const override { return version_ > 11 ? 15 : 14; }
    // (set components + 1) x layers: the one per-component area.
    std::int32_t GetItemsPerComponent() const override;
    std::int64_t ComponentAreaWidth() const override { return GetItemsPerComponent(); }
    std::int32_t OrientationItemsOf(std::int32_t) const override { return 0; }
    std::int32_t HeaderSize() const override;

    // Layout of a new file: the components of the amplitude file, the
    // depth levels; three blocks (two for files before version 13) as
    // wide as the depths; default weights; ranges sized to the record.
    void SetLayout(const FloatArray& depths, const xTRClasf& components);

    std::int32_t GetNumberOfBlocks() const { return nSetComponents_; }
    std::int32_t GetNumDepths() const { return depths_.GetLength(); }
    std::int32_t GetBlockStart(std::int32_t n) const {
        return GetNumberOfStandardItems() + GetItemsPerComponent() + n * GetNumDepths();
    }
    const FloatArray& GetDepths() const { return depths_; }
    void SetDepths(const FloatArray& d) { depths_ = d; }
    const FloatArray& GetComponentWeights() const { return weights_; }
    void SetComponentWeights(const FloatArray& w) { weights_ = w; }
    const FloatMatrix& GetHistogram() const { return histogram_; }
    void SetHistogram(const FloatMatrix& h) { histogram_ = h; }
    std::int32_t GetBasisType() const { return basisType_; }
    void SetBasisType(std::int32_t t) { basisType_ = t; }
    bool IsBackground() const { return background_ != 0; }
    void SetBackground(std::int32_t b) { background_ = b; }
    std::int32_t GetNumberOfLayers() const { return layers_; }
    void SetNumberOfLayers(std::int32_t n) { layers_ = n; }
    std::int32_t GetGridBottom() const { return gridBottom_; }
    void SetGridBottom(std::int32_t v) { gridBottom_ = v; }
    std::int32_t GetGridTop() const { return gridTop_; }
    void SetGridTop(std::int32_t v) { gridTop_ = v; }

    // --- the column-designer export ---
    // The base's block, then the number of levels, the depths relative to
    // the first (fields of 20), and the file's type ("Background" or
    // "Full CDI") before the closing rule.
    void WriteAsciiHeader(std::ostream& os) const override;
    // The plain designer dump is not offered for this file: reported.
    bool DumpInASCII(std::int32_t key, const RWCString& fileName) override;
    // The designer dump with the in-air switch set for its length: the
    // items are the standard columns, the descriptor's extra items and,
    // by the key, the discrete (bit 1) and layered (bit 2) levels. False
    // when nothing was written (reported).
    bool DumpUserDefined(std::int32_t key, const RWCString& fileName, bool inAir, const xEMDesc* descriptor = nullptr);
    // "{" and "}" ahead of the base's "Text" and "EOL".
    void AddTextItems(RWOrdered& list) override;
    // X, Y, Z (raised by the fitted depth when conductors may lie in air),
    // FID, the line number, altitude, distance, ASC, TSC, fitted depth,
    // RL, IL, error, susceptibility, penetration; the descriptor's extra
    // items; "DC(<depth>m)" per level with key bit 1, "LC(...)" with bit 2.
    void AddStandardItems(std::int32_t key, RWOrdered& list) override;

protected:
    // The extension behind the base header, and its reading into
    // temporaries (assigned by the caller only when all of it was read).
    void PutExtension(kst::bin::BinWriter& w) const;
    struct Extension;
    bool GetExtension(kst::bin::BinReader& r, Extension& e) const;
    void TakeExtension(Extension& e);
    // Whether the header just read gives a record that the file can hold.
    bool LayoutFits() const;

    FloatArray depths_;
    FloatArray weights_;
    FloatMatrix histogram_{1, 1};
    std::int32_t gridBottom_ = -32767;
    std::int32_t gridTop_ = -32767;
    std::int32_t basisType_ = 0;
    std::int32_t background_ = 0;
    std::int32_t layers_ = 0;
    // Set for the length of a designer dump.
    bool dumpInAir_ = false;
    const xEMDesc* dumpDescriptor_ = nullptr;
};

class xMCondCross : public xMCond {
public:
    explicit xMCondCross(const FloatArray& classes);

    void WriteHeader() override;
    bool ReadHeader() override;
    std::int32_t HeaderSize() const override;

    const FloatArray& GetClasses() const { return classes_; }
    const LongArray& GetSources() const { return sources_; }
    bool IsSource(std::int32_t id) const;
    // The set ids in ascending order into slots 1 and 2 (at most two); a
    // slot that no set component reaches keeps its value.
    void SetSourcesFrom(const xTRClasf& components);
    void SetSourcesFromComponents() { SetSourcesFrom(components_); }
    // Leading non-zero slots: 0, 1 or 2.
    std::int32_t GetNumberOfSources() const;
    // The names of the non-zero sources joined by "+".
    RWCString GetSourceName() const;

private:
    FloatArray classes_;
    LongArray sources_{1, 2};
};
