/*
 * Parses a text description of build targets into a map, then checks that map against the source
 * texts and returns one line of text per problem. Check builds a Checker, which first indexes
 * which targets list each file, then looks for cycles, scans includes and walks the link closure
 * of window-free libraries, in that order. Sources come through the caller's reader and stay in a
 * cache, since the include scan asks for the same paths again and again. The three passes share
 * the graph, the cache and the problem list; the list keeps the order in which problems were
 * found.
 */
#include "tools/layercheck/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <istream>
#include <set>
#include <sstream>

namespace layercheck {

// Each line adds to the entry its second word names, creating the entry if needed, so "file" and
// "dep" lines may stand before or after their "target" line, and later lines extend a target
// already described. Lines of another kind, blank ones included, are passed over.
Graph ReadGraph(std::istream& in) {
    Graph graph;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "target") {
            Target& t = graph[name];
            t.name = name;
            words >> t.type >> t.dir;
        } else if (kind == "file") {
            std::string path;
            words >> path;
            graph[name].files.push_back(path);
        } else if (kind == "dep") {
            std::string scope, dep;
            words >> scope >> dep;
            // A scope word other than PUBLIC counts as private.
            graph[name].deps.push_back({dep, scope == "PUBLIC"});
        }
    }
    return graph;
}

namespace {

// The size test comes first because the unsigned subtraction would wrap around for a string
// shorter than the ending.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "top/top.cpp" gives "top"; a path without a slash gives the empty string, which Resolve takes as
// the root.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "a/b/../c" as "a/c".
std::string Normal(const std::string& path) {
    // Each ".." removes the part before it, so "mid/../base/./base.h" becomes "base/base.h". A
    // ".." with nothing left to remove is kept, and empty parts vanish, a leading slash with them.
    // Paths must come out in the same spelling as in the graph, or the lookup in owners_ misses.
    std::vector<std::string> parts;
    std::istringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

struct Include {
    std::string name;
    bool quoted;
    int line;
};

// The #include lines of a source text.
std::vector<Include> IncludesOf(const std::string& text) {
    std::vector<Include> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blanks are allowed before the '#', after it and before the name, so "  #  include
        // <QtCore/QObject>" is recognised.
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
        i = line.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos) continue;
        char open = line[i];
        // Anything but a quote or an angle bracket, such as a macro name, leaves close at 0 and
        // the line is skipped.
        char close = open == '"' ? '"' : (open == '<' ? '>' : 0);
        if (!close) continue;
        std::size_t end = line.find(close, i + 1);
        if (end == std::string::npos) continue;
        out.push_back({line.substr(i + 1, end - i - 1), open == '"', number});
    }
    return out;
}

// Accepts names such as QWidget (capital after the Q) and QtCore/QObject (a 't' after it). The
// cast is needed because isupper is undefined for negative char values.
bool IsQtHeader(const std::string& name) {
    return name.size() > 1 && name[0] == 'Q' && (std::isupper(static_cast<unsigned char>(name[1])) || name[1] == 't');
}

class Checker {
public:
    // Keeps references only, so the three arguments must outlive the object. A file may be listed
    // by several targets, hence a set of owners per path.
    Checker(const Graph& graph, const FileReader& read, const Options& options)
        : graph_(graph), read_(read), options_(options) {
        for (const auto& [name, t] : graph_)
            for (const std::string& f : t.files) owners_[f].insert(name);
    }

    std::vector<std::string> Run() {
        FindCycles();
        CheckIncludes();
        CheckWindowless();
        return problems_;
    }

private:
    const Target* Find(const std::string& name) const {
        auto it = graph_.find(name);
        return it == graph_.end() ? nullptr : &it->second;
    }
    bool IsProjectLibrary(const std::string& name) const {
        const Target* t = Find(name);
        return t && t->IsLibrary();
    }

    // A missing file is cached as nullopt too, so the reader is asked once per path. Map entries
    // do not move on insertion, so a returned reference stays valid while CheckIncludes resolves
    // further files.
    const std::optional<std::string>& Text(const std::string& path) {
        auto it = texts_.find(path);
        if (it == texts_.end()) it = texts_.emplace(path, read_(path)).first;
        return it->second;
    }

    // --- cycles -------------------------------------------------------------
    void FindCycles() {
        std::map<std::string, int> state;   // 1 on the walk, 2 done
        std::vector<std::string> path;
        std::set<std::string> reported;
        // Depth-first walk with the current chain in path. Meeting a library that is still on the
        // chain closes a cycle, whose text runs from that library's place in the chain: with base
        // -> top -> mid on it, a dependency of mid on base gives "cycle: base -> top -> mid ->
        // base". Find cannot return null here, because visit is called only with names from the
        // graph.
        std::function<void(const std::string&)> visit = [&](const std::string& name) {
            state[name] = 1;
            path.push_back(name);
            for (const Dependency& d : Find(name)->deps) {
                if (!IsProjectLibrary(d.name)) continue;
                if (state[d.name] == 1) {
                    auto from = std::find(path.begin(), path.end(), d.name);
                    std::string text;
                    for (auto it = from; it != path.end(); ++it) text += *it + " -> ";
                    text += d.name;
                    // A dependency listed twice would close the same cycle twice; the set lets its
                    // text through once.
                    if (reported.insert(text).second) problems_.push_back("cycle: " + text);
                } else if (state[d.name] == 0) {
                    visit(d.name);
                }
            }
            path.pop_back();
            state[name] = 2;
        };
        for (const auto& [name, t] : graph_)
            if (t.IsLibrary() && state[name] == 0) visit(name);
    }

    // --- includes -----------------------------------------------------------
    // The targets whose headers the target may include: itself, what it
    // declares and, through them, their PUBLIC dependencies. A library's
    // headers see only its PUBLIC dependencies, as its users do.
    std::set<std::string> Visible(const Target& t, bool publicOnly) {
        std::set<std::string> seen{t.name};
        std::deque<std::string> todo;
        // publicOnly filters just this first step; further steps follow PUBLIC dependencies in
        // either case. If app declares top and top has mid as PRIVATE, app sees app and top but
        // not mid.
        for (const Dependency& d : t.deps)
            if (!publicOnly || d.isPublic) todo.push_back(d.name);
        while (!todo.empty()) {
            std::string name = todo.front();
            todo.pop_front();
            // Skipping names already seen also ends the walk when dependencies form a cycle.
            if (!seen.insert(name).second) continue;
            if (const Target* dep = Find(name))
                for (const Dependency& d : dep->deps)
                    if (d.isPublic) todo.push_back(d.name);
        }
        return seen;
    }

    std::optional<std::string> Resolve(const std::string& from, const std::string& name) {
        // Tried in order: the including file's folder, the root, platform/. So "kit/kit_qt.h" is
        // found as platform/kit/kit_qt.h once the first two fail. An empty file still counts as
        // found.
        for (const std::string& base : {FolderOf(from), std::string(), std::string("platform")}) {
            std::string path = Normal(base.empty() ? name : base + "/" + name);
            if (Text(path)) return path;
        }
        return std::nullopt;
    }

    void CheckIncludes() {
        std::map<std::string, std::vector<std::string>> qtIncludes;   // file -> "line: <name>"
        std::map<std::string, std::set<std::string>> includers;
        for (const auto& [name, t] : graph_) {
            const std::set<std::string> all = Visible(t, false);
            const std::set<std::string> published = Visible(t, true);
            for (const std::string& file : t.files) {
                const auto& text = Text(file);
                if (!text) continue;
                const bool header = EndsWith(file, ".h");
                // A program's headers are held to the same set as its sources, since the stricter
                // PUBLIC rule concerns libraries alone.
                const std::set<std::string>& visible = (header && t.IsLibrary()) ? published : all;
                for (const Include& inc : IncludesOf(*text)) {
                    const std::string where = file + ":" + std::to_string(inc.line);
                    if (!inc.quoted) {
                        if (IsQtHeader(inc.name)) qtIncludes[file].push_back(std::to_string(inc.line) + ": Qt include <" + inc.name + ">");
                        continue;
                    }
                    std::optional<std::string> path = Resolve(file, inc.name);
                    if (!path) continue;   // not a project file (a generated or system one)
                    includers[*path].insert(file);
                    CheckOne(t, visible, where, *path, header && t.IsLibrary());
                }
            }
        }
        // Qt stays in the platform's .cpp files and the private headers that
        // only they reach: which headers does code outside platform/ reach,
        // directly or through other headers?
        std::map<std::string, std::vector<std::string>> includes;   // file -> resolved includes
        // Turns the header-to-includers map round, so the walk below can go from a file to what it
        // includes.
        for (const auto& [header, by] : includers)
            for (const std::string& file : by) includes[file].push_back(header);
        // Maps each header reached to the file outside platform/ where its chain began. The first
        // one found is kept, and headers further along inherit it, so the message names the
        // outside file even when the include is indirect.
        std::map<std::string, std::string> reachedFrom;
        std::deque<std::string> todo;
        for (const auto& [file, list] : includes)
            if (file.rfind("platform/", 0) != 0) {
                for (const std::string& h : list)
                    if (reachedFrom.emplace(h, file).second) todo.push_back(h);
            }
        while (!todo.empty()) {
            const std::string at = todo.front();
            todo.pop_front();
            for (const std::string& h : includes[at])
                if (reachedFrom.emplace(h, reachedFrom[at]).second) todo.push_back(h);
        }
        for (const auto& [file, lines] : qtIncludes) {
            const bool platform = file.rfind("platform/", 0) == 0;
            if (platform && EndsWith(file, ".cpp")) continue;
            auto reached = reachedFrom.find(file);
            // A platform header that no outside file reaches may include Qt freely.
            if (platform && reached == reachedFrom.end()) continue;
            for (const std::string& line : lines)
                problems_.push_back(file + ":" + line +
                                    (platform ? " in a header that " + reached->second + " includes"
                                              : " outside the .cpp files of platform/"));
        }
    }

    void CheckOne(const Target& t, const std::set<std::string>& visible, const std::string& where,
                  const std::string& path, bool fromLibraryHeader) {
        auto it = owners_.find(path);
        if (it == owners_.end()) {
            // A test's or a program's own helper header beside its sources.
            if (!t.IsLibrary() && path.rfind(t.dir + "/", 0) == 0) return;
            problems_.push_back(where + ": " + path + " belongs to no target");
            return;
        }
        std::vector<std::string> libraries;
        for (const std::string& owner : it->second) {
            // One visible owner is enough, even if other targets list the file as well.
            if (owner == t.name || visible.count(owner)) return;
            if (IsProjectLibrary(owner)) libraries.push_back(owner);
        }
        // Only programs list this file; it is acceptable just for a program whose own folder holds
        // it.
        if (libraries.empty()) {
            if (!t.IsLibrary() && path.rfind(t.dir + "/", 0) == 0) return;
            problems_.push_back(where + ": " + path + " is no library's header");
            return;
        }
        std::string text = where + ": " + t.name + " includes " + path + " of " + libraries.front();
        text += fromLibraryHeader ? " from a header, without declaring it PUBLIC" : " without declaring it";
        problems_.push_back(text);
    }

    // --- window-free libraries ----------------------------------------------
    bool MustBeWindowless(const std::string& name) const {
        if (std::find(options_.windowless.begin(), options_.windowless.end(), name) != options_.windowless.end())
            return true;
        for (const std::string& end : options_.windowlessSuffixes)
            if (EndsWith(name, end)) return true;
        return false;
    }

    void CheckWindowless() {
        for (const auto& [name, t] : graph_) {
            if (!t.IsLibrary() || !MustBeWindowless(name)) continue;
            // Breadth first, remembering how each target was reached.
            std::map<std::string, std::string> cameFrom{{name, ""}};
            // Follows PRIVATE dependencies as well, because they are linked too. Names absent from
            // the graph are queued like the rest, which is how Qt6::Widgets comes to be examined.
            std::deque<std::string> todo{name};
            while (!todo.empty()) {
                std::string at = todo.front();
                todo.pop_front();
                if (at.rfind("Qt", 0) == 0) {
                    std::string chain = at;
                    // Walks back to the starting library, whose empty predecessor ends the loop:
                    // Qt6::Widgets, kit, mid, top becomes "top -> mid -> kit -> Qt6::Widgets".
                    for (std::string p = cameFrom[at]; !p.empty(); p = cameFrom[p]) chain = p + " -> " + chain;
                    problems_.push_back(name + " links the window toolkit: " + chain);
                    // One chain per library is reported, and breadth-first order makes it a
                    // shortest one.
                    break;
                }
                if (const Target* dep = Find(at))
                    for (const Dependency& d : dep->deps)
                        if (cameFrom.emplace(d.name, at).second) todo.push_back(d.name);
            }
        }
    }

    const Graph& graph_;
    const FileReader& read_;
    const Options& options_;
    std::map<std::string, std::set<std::string>> owners_;
    std::map<std::string, std::optional<std::string>> texts_;
    std::vector<std::string> problems_;
};

} // namespace

std::vector<std::string> Check(const Graph& graph, const FileReader& read, const Options& options) {
    return Checker(graph, read, options).Run();
}

} // namespace layercheck
