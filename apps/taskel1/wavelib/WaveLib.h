// The waveform library as the "Waveform Definition" dialog uses it, without
// windows: the five data sets, the sorted list of the domain's names with
// its selection, the hand-over of a slot's waveform as "Current", the grid
// and amplitude stores, New/Save As/Delete on names, the copy of the
// selected waveform into a descriptor's slot, and the chart's data.
//
// A grid is held as rows of cell texts whose last row is the blank entry
// row; it is never stored. Messages go through the framework's message box.
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"
#include "apps/taskel1/wavelib/GDaoData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace taskel1 {

inline constexpr int kTimeDomainType = 8;
inline constexpr int kFreqDomainType = 9;

using GridRows = std::vector<std::vector<std::string>>;

// A grid text as a number: the C locale's decimal conversion of its start;
// text that is no number, or no finite one, gives 0.
double GridNumber(const std::string& text);
// A field as a double: NULL and texts give 0.
double FieldNumber(const mfc::COleVariant& v);

// The chart's data grid: doubles addressed from 1 with null marks, and the
// look of the series (by their odd column) and the legend.
struct ChartData {
    struct Series {
        std::string legend;
        float penWidth = 0;
        bool black = false;
    };
    int rows = 0, cols = 0;
    std::vector<double> value;   // row-major, rows x cols
    std::vector<char> null;
    bool legend = false;
    std::vector<std::pair<int, Series>> series;   // by column
    float plotRight = 0, plotBottom = 0;          // the location rectangle

    void SetSize(int rows, int cols);
    void Clear() { SetSize(0, 0); }
    void Set(int row, int col, double v);
    void SetNull(int row, int col);
    double At(int row, int col) const { return value[Index(row, col)]; }
    bool IsNull(int row, int col) const { return null[Index(row, col)] != 0; }
    Series& SeriesAt(int col);
    const Series* FindSeries(int col) const;

private:
    std::size_t Index(int row, int col) const {
        return static_cast<std::size_t>((row - 1) * cols + (col - 1));
    }
};

class WaveformLibrary {
public:
    explicit WaveformLibrary(std::string databasePath);
    ~WaveformLibrary();

    // The generation check (messages shown); false for an old library.
    bool CheckDatabaseVersion();
    // The domain, the data sets (made once) and the list.
    void PrepareDomain(bool frequencyDomain);
    bool HasDataSets() const { return m_pListSet != nullptr; }
    bool FrequencyDomain() const { return m_nDomainType == kFreqDomainType; }
    int DomainType() const { return m_nDomainType; }

    void FillWaveformList();
    const std::vector<std::string>& Names() const { return names_; }
    int Selected() const { return selected_; }
    std::string SelectedName() const;
    void SetSelected(int index) { selected_ = index >= 0 && index < static_cast<int>(names_.size()) ? index : -1; }
    // The first entry equal to the name without regard to case (-1 none).
    int FindName(const std::string& name) const;
    // The first entry that begins with the name without regard to case.
    int FindPrefix(const std::string& name) const;
    std::int32_t GetSelectedWaveformId();

    // Runs the set's query and deletes every row it returns, in one
    // transaction; false when the query could not be run (after the
    // message) or the deletion failed.
    bool DeleteQueryRecords(CGDaoData& set);

    // Takes the slot's amplitudes and, unless the Geometry page names
    // another waveform, hands the slot's waveform over as "Current". Sets
    // m_strSelectedName; the caller selects it.
    void StoreCurrentWaveform(const DescriptorData& d, int slot, const std::string& geometryName);

    // The grids as the library holds them (sorted queries), the blank entry
    // row last; empty on a failed query (after its message).
    GridRows LoadWaveformGrid();
    GridRows LoadWindowGrid();
    void SaveWaveformGrid(const GridRows& grid);
    // Empty weights, the blank row's included, become "1.0" first.
    void SaveWindowGrid(GridRows& grid);
    void SaveRealAmplitude();
    void SaveNominalAmplitude();

    bool IsNewNameValid(const std::string& name);
    // Adds the entry and stores the grids into it; false when refused.
    bool AddWaveform(const std::string& name, const GridRows& waveform, GridRows& windows);
    // Save As: the selected entry's own name stores into it; another
    // entry's name is refused; a new one is added.
    bool SaveAs(const std::string& name, const GridRows& waveform, GridRows& windows);
    // Removes the selected entry with its points and windows; the entry at
    // the same place is selected next (the first after the last one).
    bool DeleteSelected();

    // Copies the selected waveform, its name and the amplitudes into the
    // slot; with nothing selected only the amplitudes. The new name is
    // returned through geometryName when one was copied.
    void CopyToDescriptor(DescriptorData& d, int slot, std::string& geometryName);

    // The chart of the selected waveform.
    void PlotWaveform(ChartData& chart, bool plotIndividual, bool plotSum, const std::string& timeUnits,
                      int chartWidth, int chartHeight);

    double m_dRealAmp = 0.0;
    double m_dNominalAmp = 0.0;
    std::string m_strAmpUnits;
    std::string m_strSelectedName;

private:
    using Set = std::unique_ptr<CGDaoData>;
    bool Run(CGDaoData& set, const char* query, const mfc::COleVariant& p0,
             const mfc::COleVariant& p1 = mfc::COleVariant());
    GridRows FillGridFromQuery(const char* query, std::int32_t id, const std::vector<const char*>& fields,
                               CGDaoData& set);
    void SaveGridToDatabase(const char* query, const std::vector<const char*>& fields, CGDaoData& set,
                            const GridRows& grid);
    void SaveAmplitude(const char* query, const char* field, CGDaoData& set, double value);
    void SaveGrids(const GridRows& waveform, GridRows& windows);
    // Adds a name to WaveFormList (after the list-box check); false when it
    // exists or the query fails.
    bool AddListEntry(const std::string& name, const char* existsText);

    std::string path_;
    int m_nDomainType = kTimeDomainType;
    Set m_pSampleSet, m_pWindowSet, m_pRealAmpSet, m_pNominalAmpSet, m_pListSet;
    std::vector<std::string> names_;
    int selected_ = -1;
};

} // namespace taskel1
