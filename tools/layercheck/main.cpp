// layercheck ROOT GRAPH [--windowless NAME...] [--windowless-suffix END...]
// Exits 1 and prints every problem when the layers do not hold.
#include "tools/layercheck/LayerCheck.h"

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: layercheck ROOT GRAPH [--windowless NAME...] [--windowless-suffix END...]\n";
        // Status 2 means the check could not run, which keeps it apart from 1, the status for
        // problems found.
        return 2;
    }
    const std::string root = argv[1];
    std::ifstream graphFile(argv[2]);
    if (!graphFile) {
        std::cerr << "layercheck: cannot read " << argv[2] << "\n";
        return 2;
    }
    layercheck::Options options;
    // Points at the list that the last option selected, null before the first option.
    // "--windowless base top --windowless-suffix _engine" puts base and top in one list and
    // _engine in the other.
    std::vector<std::string>* list = nullptr;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--windowless") list = &options.windowless;
        else if (arg == "--windowless-suffix") list = &options.windowlessSuffixes;
        else if (list) list->push_back(arg);
    }
    const layercheck::Graph graph = layercheck::ReadGraph(graphFile);
    // A file that cannot be opened becomes nullopt, which the checker relies on when it tries
    // several folders for one include.
    auto read = [&](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(root + "/" + path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::string> problems = layercheck::Check(graph, read, options);
    for (const std::string& p : problems) std::cout << p << "\n";
    // The summary is printed even when there are no problems.
    std::cout << "layer check: " << graph.size() << " targets, " << problems.size() << " problems\n";
    return problems.empty() ? 0 : 1;
}
