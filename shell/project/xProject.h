// xProject: the project the processes work on. It keeps the project's name
// (the .PAR file name up to its first ".") and folder, the name of the
// process that is busy, the number of live process documents and the
// project's EM system descriptor, opened once and shared by its users. Each
// process is given its project (the program's project unless another is
// passed), and the project functions of xObject.h speak of the program's.
#pragma once

#include "rw/cstring.h"
#include "xvt/xvt_type.h"

#include <cstdint>

class xEMDesc;

class xProject {
public:
    xProject() = default;
    // The descriptor is its owner's to close (CloseDescriptor).
    ~xProject() = default;
    xProject(const xProject&) = delete;
    xProject& operator=(const xProject&) = delete;

    // The program's project.
    static xProject& Current();

    const RWCString& GetName() const { return name_; }
    void SetName(const RWCString& name) { name_ = name; }
    // Every process file lives in the project's folder.
    const DIRECTORY& GetDirectory() const { return directory_; }
    void SetDirectory(const DIRECTORY& dir) { directory_ = dir; }
    // Placed between the project name and the extension in file names.
    const RWCString& GetFileNameInfix() const { return infix_; }
    // The folder name of the process that is busy; empty when none.
    const RWCString& GetRunningProcessName() const { return runningProcess_; }
    void SetRunningProcessName(const RWCString& name) { runningProcess_ = name; }

    // The live process documents.
    std::int32_t GetLiveProcessCount() const { return liveProcesses_; }
    void SetLiveProcessCount(std::int32_t n) { liveProcesses_ = n; }
    void ProcessStarted() { ++liveProcesses_; }
    void ProcessEnded() { --liveProcesses_; }

    // --- the shared EM system descriptor ---
    // Null when none is open.
    xEMDesc* GetDescriptor() const { return descriptor_; }
    // Opens the descriptor named by the PAR header (or takes one more user
    // of the open one). Every true answer must be balanced by
    // ReleaseDescriptor.
    bool OpenDescriptor();
    // Drops one user: the users left when there are any; -1 (and nothing
    // changes) when no descriptor is open; otherwise the descriptor is
    // closed and deleted, and the answer is 0.
    std::int32_t ReleaseDescriptor();
    // Closes and deletes the descriptor whatever its user count.
    void CloseDescriptor();
    // Reads the open descriptor's file again into the same object, so every
    // user keeps a valid descriptor; false when it cannot be read.
    bool ReloadDescriptor();
    std::int32_t GetDescriptorUsers() const { return descriptorUsers_; }
    bool IsFrequencyDomain() const { return frequencyDomain_ != 0; }

private:
    RWCString name_;
    DIRECTORY directory_{};
    RWCString infix_;
    RWCString runningProcess_;
    std::int32_t liveProcesses_ = 0;
    xEMDesc* descriptor_ = nullptr;
    std::int32_t descriptorUsers_ = 0;
    std::int16_t frequencyDomain_ = 0;
};
