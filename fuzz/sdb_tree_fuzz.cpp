// Feeds arbitrary bytes to the survey information database as the Survey
// Info window's tree reads it: the root, every child level by level (as the
// tree expands items), each child opened again by its path, and the line
// selection walk. A crash, a hang or a leak is a finding; a refused or
// damaged database is not.
#include "fuzz/QuietBackend.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "shell/survey/xSurveyInfo.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ScratchFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
    return (dir / ("kst-fuzz-" + std::to_string(getpid()) + ".SDB")).string();
}

struct Child {
    std::string name;
    RWoffset location;
};

void Collect(const char* name, RWoffset location, void* data) {
    auto* out = static_cast<std::vector<Child>*>(data);
    if (out->size() < 256) out->push_back({name ? name : "", location});
}

// Opens the node by its path (names with the root's last) and walks its
// children, down to a few levels.
void Walk(std::vector<std::string> path, int depth) {
    RWOrdered list;
    for (auto it = path.rbegin(); it != path.rend(); ++it) list.append(new RWCollectableString(it->c_str()));
    xSurveyInfoNode node(list);
    if (!node.IsValid() || !node.HasChildTree() || depth > 3) return;
    std::vector<Child> children;
    node.ForEachChild(Collect, &children);
    for (const Child& c : children) {
        xSurveyInfoNode child(c.location);
        if (!child.IsValid()) continue;
        std::vector<std::string> deeper = path;
        deeper.push_back(c.name);
        Walk(deeper, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SetSurveyDatabaseName(path.c_str());
    if (OpenSurveyDatabase(path.c_str())) {
        xSurveyInfoNode root;
        if (OpenSurveyRoot(root) && root.IsValid()) {
            Walk({root.GetName().data()}, 0);
            RWOrdered lines;
            LoadLineSelection(root, lines);
            lines.clearAndDestroy();
        }
    }
    CloseSurveyDatabase();
    std::remove(path.c_str());
    return 0;
}
