// Small project fixtures written for the tests: a descriptor and a
// parameter file that names it.
#pragma once

#include "rw/filepath.h"
#include "shell/xPrsCont.h"
#include "sysdesc/xEMDesc.h"

#include "testsupport.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace kst::test {

// A descriptor with one component (TzRz, a towed system) at path; with
// fixedTx its transmitter is fixed, which project selection refuses.
inline void WriteDescriptor(const std::string& path, bool fixedTx = false) {
    xEMDesc d;
    if (fixedTx) d.GetGeometry(109)->GetTransmitter().SetFixed();
    d.SetPath(path.c_str());
    ASSERT_TRUE(d.Store());
}

// A parameter file (header only) naming the descriptor path.
inline void WriteParFile(const std::string& path, const std::string& descriptorPath) {
    std::vector<char> header = MakeParHeader(std::filesystem::path(path).filename().string().c_str(),
                                             descriptorPath.c_str());
    WriteBytes(path, std::vector<unsigned char>(header.begin(), header.end()));
}

// A project in the folder: name.PAR and name.DSC.
inline std::string WriteProject(const TempDir& dir, const std::string& name) {
    WriteDescriptor(dir.file(name + ".DSC"));
    WriteParFile(dir.file(name + ".PAR"), dir.file(name + ".DSC"));
    return dir.file(name + ".PAR");
}

// The descriptor path stored at offset 304 of a parameter file.
inline std::string StoredDescriptorPath(const std::string& parPath) {
    std::vector<unsigned char> bytes = ReadBytes(parPath);
    std::string field(bytes.begin() + 304, bytes.begin() + 304 + 1025);
    field = field.substr(0, field.find('\0'));
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return field;
}

} // namespace kst::test
