// FitTau: the Deconvolution process (703). It loads the amplitude-of-tau
// tables (.AOT) named by its parameters, creates the amplitude file (AMP)
// in the project folder as a replacement that becomes the file only when
// the run completes, fits every record of every selected line of the
// project's binary survey file through the fit factory, and writes the
// line averages to "FIT_AVERAGE.TXT" in the project folder. On request the
// background of every tau is calculated into the new AMP before it replaces
// the old one; the AMP and the report are then committed together. A
// stopped or failed run leaves the old AMP as it was. The run holds the
// project's lock throughout.
//
// With its parameters' line selection the lines are picked on the survey
// map, whose "Exec" button (606) runs them; until then Execute does
// nothing.
//
// Commands: 18 and 665 stop a run (otherwise close); 670 "Exec" runs the
// selected lines; the factory's 30002 and 30021 go to the windows as 30003
// and 30020; 30004 step forward, 30005 step back, 30006/30007 pause or
// resume, 30016 (data: a component name) monitor that component and fit
// the record again; 981287 (data: the monitor's reconstruction word).
#pragma once

#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/xFitParams.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "shell/project/xSurveyPrs.h"

#include <cstdint>
#include <memory>
#include <string>

class xDeconvMonitorWin;
class xFitFactory;
class xMAmp;
class xMData;

inline constexpr long kExecSelectedCmd = 670;
inline constexpr long kMonitorFittedNotice = 30002;
inline constexpr long kMonitorFittedCmd = 30003;
inline constexpr long kStepForwardCmd = 30004;
inline constexpr long kStepBackCmd = 30005;
inline constexpr long kPauseCmd = 30006;
inline constexpr long kPauseCmd2 = 30007;
inline constexpr long kMonitorComponentCmd = 30016;
inline constexpr long kRecordDoneCmd = 30020;
inline constexpr long kRecordDoneNotice = 30021;
inline constexpr long kReconstructionCmd = 981287;

class FitTau : public xSurveyPrs {
public:
    explicit FitTau(CApplication* app, long id = 703);
    ~FitTau() override;

    bool Initialize() override;
    void SelectInput(const RWCString&) override;
    void Execute(int flag) override;
    void Finish(const RWCString&) override {}
    long EditParameters(int flag, int plane) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // The last window going while a run is under way stops the run; the
    // process goes when the run has ended.
    void LastWindowClosed() override;

    xFitRecord* GetFitParams() const;
    xFitParams* GetFitContainer() const;
    xFitFactory* GetFactory() const { return factory_.get(); }
    bool IsRunning() const { return factory_ != nullptr; }

    // Line selection on the survey lines of the base; every line starts
    // selected.
    void SelectLine(std::int32_t line, bool on);
    bool AnyLineSelected();
    std::int32_t GetReconstruction() const { return reconstruction_; }
    // The run's messages that ended it early (for the windows and tests).
    bool LastRunCompleted() const { return completed_; }

private:
    bool OpenAofTau();
    // Enables or disables the survey map's Exec and Edit buttons; false
    // without a map.
    bool MapControls(bool on);
    bool CheckTablesAgainstSurvey();
    bool OpenAmpFile();
    bool CreateFactory();
    // Finishes the new AMP (or drops it when stopped) and commits it with
    // the fit average report. A run stopped because the AMP could not be
    // written reports why, naming the file, and keeps the old report too.
    void CloseAmpFile(bool stopped, bool writeFailed, const std::string& reportLines);
    // Calculates the background into the new AMP; false when it could not
    // be written.
    bool CalculateBackground(xMAmp& file);
    void SaveAmpAsASCII();
    // The monitor of the run (window 208, made once), given the factory's
    // live tables and the survey's components.
    xDeconvMonitorWin* OpenMonitorWindow();
    void SendToWindows(long command, void* data);
    RWCString ProjectPath(const RWCString& name) const;

    std::unique_ptr<xFitFactory> factory_;
    std::unique_ptr<xMAmp> amp_;
    std::int32_t basisType_ = 0;
    xAofTau tables_;
    FloatMatrix ampMatrix_{1, 1};
    FloatArray taus_;
    std::int16_t primaryFlag_ = 0;
    xMData* bin_ = nullptr;   // the base's survey data
    bool executionAllowed_ = false;
    std::int32_t reconstruction_ = 0;
    bool completed_ = false;
    bool executing_ = false;
    bool closeAfterRun_ = false;
};
