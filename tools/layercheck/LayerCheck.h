// The layer check: reads the project's target graph (written by CMake at
// configure time, see cmake/Kestrane.cmake) and the sources, and finds
//  - cycles among the project's libraries;
//  - includes of a project header that belongs to a library the including
//    target does not declare, directly or through a PUBLIC dependency of a
//    library it declares;
//  - Qt includes outside the .cpp files of platform/;
//  - window-free libraries with the Qt toolkit in their link closure.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace layercheck {

struct Dependency {
    std::string name;
    bool isPublic = false;
};

struct Target {
    std::string name;
    std::string type;   // STATIC_LIBRARY, SHARED_LIBRARY, INTERFACE_LIBRARY or EXECUTABLE
    std::string dir;    // its folder, relative to the repository root
    std::vector<std::string> files;
    std::vector<Dependency> deps;
    bool IsLibrary() const { return type != "EXECUTABLE"; }
};

using Graph = std::map<std::string, Target>;

// Lines "target NAME TYPE DIR", "file NAME PATH", "dep NAME PUBLIC|PRIVATE DEP".
Graph ReadGraph(std::istream& in);

struct Options {
    // Libraries that must link no Qt: by name, or by the end of their name.
    std::vector<std::string> windowless;
    std::vector<std::string> windowlessSuffixes;
};

// The text of a file by its path relative to the repository root; nullopt
// when there is no such file.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The problems found, one line each; empty when the layers hold.
std::vector<std::string> Check(const Graph& graph, const FileReader& read, const Options& options);

} // namespace layercheck
