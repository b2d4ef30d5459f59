// The Inverter process (706): an Anomaly Picker whose survey map offers
// "Pick" and "Invert" for the selected lines (the work itself is the
// engine's, xInvEngine), and its parameter container.
//
// Commands: 10064 Pick and 10066 Invert run over the selected lines
// (Invert picks a line without a line anomaly first); 10050 and 10067
// invert from the inversion window on the response or on body moments,
// 10065 body by body, 10051 aborts; a close request (18, 665) during a run
// asks "Terminate anomaly picking / inversion?"; 682 with a line picks it
// with the picker's own search; 1100011 is ignored.
#pragma once

#include "anomaly/xAnmPicker.h"
#include "inversion/engine/xInvEngine.h"
#include "inversion/xInvWin.h"

#include "rw/ordcltn.h"

#include <cstdint>
#include <memory>

// The record after the common part: int32 first tau, last tau, invert on,
// maximum iterations; float32 convergence (% error of fit), removal
// threshold (%), pick distance (m), amplitude threshold (ppm); int32 n and
// the n body type codes (101..119). Read only from parameter files of a
// version above 3.12; a record of the common part alone (the one the
// Inverter's first versions wrote) and a damaged one leave the defaults.
class xInvCont : public xAPCont {
public:
    static constexpr std::int32_t kDataVersion = 1;
    static constexpr std::int32_t kMask = 0x02030400;

    explicit xInvCont(std::int32_t id = 706);
    ~xInvCont() override;

    void WriteRecord() override;
    void ReadRecord() override;
    std::int32_t GetRecordSize() override;
    // The "Picker Parameters" / "Inversion Parameters" dialog (xDlgPicker).
    // It edits a copy of the body-type list: OK takes the copy, Cancel
    // leaves the list as it was. The result word with bits 31 and 30 set
    // (-1 stays -1).
    std::int32_t EditParameters(std::int32_t startPlane) override;
    // The Inverter shows no parameters in the Parameters Display.
    std::vector<xParameterRow> GetParameterRows() const override { return {}; }

    xInvValues& GetValues() { return values_; }
    const xInvValues& GetValues() const { return values_; }
    // The body types as the list of integer collectables the dialog edits.
    RWOrdered& GetBodyTypeList() { return bodyTypes_; }
    // The values with the body types of the list.
    xInvValues GetEngineValues() const;
    void SetBodyTypes(const std::vector<std::int32_t>& codes);
    void SetDefaultValues();

private:
    xInvValues values_;
    RWOrdered bodyTypes_;
};

class xInvPrs : public xAnmPicker, public xInvWinProcess, private xInvEngineHost {
public:
    static constexpr long kPickCmd = 10064;
    static constexpr long kInvertCmd = 10066;
    static constexpr long kInvertResponseCmd = 10050;
    static constexpr long kInvertMomentsCmd = 10067;
    static constexpr long kInvertBodiesCmd = 10065;
    static constexpr long kAbortCmd = 10051;
    static constexpr long kAddAnomalyCmd = 660;
    static constexpr long kShowAnomalyCmd = 643;

    explicit xInvPrs(CApplication* app, long id = 706);
    ~xInvPrs() override;

    // The survey map with the list of anomalies, then the data file's
    // components decide whether the look-up table is used.
    void Execute(int flag) override;
    // The picker's map (601) with "Pick" and "Invert".
    void BuildWindow() override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    xInvCont* GetInvCont() const;
    xInvEngine& GetEngine() { return engine_; }
    bool IsRunning() const { return engine_.IsRunning() != 0; }

    // A Pick (10064) or Invert (10066) run over the selected lines.
    void RunLines(bool invert);
    void StartRun();
    void EndRun();
    // The inversion window of an anomaly (nothing without one or an AMP).
    virtual void OpenInversionWindow(xAnomaly* anomaly);
    // The process's inversion window that sent a command (the sender, or
    // the only one); null when none.
    xInvWin* FindInversionWindow(void* sender) const;

    // What the inversion window asks of the process.
    bool IsInverting() const override { return inverting_; }
    const xBody::ParamList* GetCopiedParameters() const override { return copied_.empty() ? nullptr : &copied_; }
    void SetCopiedParameters(xBody::ParamList list) override { copied_ = std::move(list); }
    void PlaceAnomalies() override { xAPPrs::PlaceAnomaliesOnLines(); }

    // Body parameters copied in an inversion window (owned).
    void SetParameterClipboard(RWOrdered* list);
    RWOrdered* GetParameterClipboard() const { return clipboard_.get(); }

private:
    // What the engine asks of the process.
    void AddAnomaly(xAPAnomaly* anomaly) override;
    void PlaceAnomaliesOnLines() override { xAPPrs::PlaceAnomaliesOnLines(); }
    void ProgressRange(std::int32_t n) override;
    void ProgressCaption(const RWCString& text) override;
    void ProgressStep() override;
    void SetBusy(bool busy) override;
    // The engine takes the parameters, data file and description in use.
    void PrepareEngine();

    xInvEngine engine_;
    std::unique_ptr<RWOrdered> clipboard_;
    xBody::ParamList copied_;
    bool inverting_ = false;
    bool descriptorOpen_ = false;
};
