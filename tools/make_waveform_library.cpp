// Writes an empty waveform library for taskel1 at the path given (by
// default "Taskel.mdb" in the current folder), replacing the file only when
// the whole library was written.
#include "apps/taskel1/wavelib/GDaoData.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "Taskel.mdb";
    std::string error;
    if (!taskel1::CreateWaveformLibrary(path, &error)) {
        std::fprintf(stderr, "make_waveform_library: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
