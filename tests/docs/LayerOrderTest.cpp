// Every #include of the programs and libraries against the layer order docs/development.md
// gives: a folder includes only itself and what it stands on, directly or through the folders
// below it, file by file. A folder the page does not place fails too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = RT417_SOURCE_DIR;

// Folders of the tree that hold no part of a program or library.
const std::set<std::string> kOutside = {"tests", "bench", "fuzz", "scripts", "packaging",
                                        "docs",  "cmake", ".ci",  ".git"};

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// "a -> b, c" lines of the block that follows "Dependencies run one way".
std::map<std::string, std::set<std::string>> DocumentedOrder(std::string& error) {
    std::ifstream page(kSource / "docs" / "development.md");
    std::map<std::string, std::set<std::string>> order;
    bool found = false;
    bool inBlock = false;
    for (std::string line; std::getline(page, line);) {
        if (!found) {
            found = line.find("Dependencies run one way") != std::string::npos;
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (inBlock) {
                break;
            }
            inBlock = true;
            continue;
        }
        if (!inBlock) {
            continue;
        }
        // A remark in brackets is not part of the rule.
        line = line.substr(0, line.find('('));
        const auto arrow = line.find("->");
        if (arrow == std::string::npos) {
            continue;
        }
        std::set<std::string>& below = order[Trim(line.substr(0, arrow))];
        std::stringstream targets(line.substr(arrow + 2));
        for (std::string target; std::getline(targets, target, ',');) {
            if (!Trim(target).empty()) {
                below.insert(Trim(target));
            }
        }
    }
    if (order.empty()) {
        error = "docs/development.md has no block of \"a -> b\" lines after "
                "\"Dependencies run one way\"";
    }
    return order;
}

// The layer of a path inside the tree: config/model and config/ops are layers of their own.
std::string LayerOf(const std::string& relative) {
    const auto slash = relative.find('/');
    const std::string top = relative.substr(0, slash);
    if (top == "config" && slash != std::string::npos) {
        const auto next = relative.find('/', slash + 1);
        if (next != std::string::npos) {
            return relative.substr(0, next);
        }
    }
    return top;
}

std::set<std::string> Reachable(const std::map<std::string, std::set<std::string>>& order,
                                const std::string& layer) {
    std::set<std::string> reached = {layer};
    std::vector<std::string> open = {layer};
    while (!open.empty()) {
        const std::string next = open.back();
        open.pop_back();
        const auto found = order.find(next);
        if (found == order.end()) {
            continue;
        }
        for (const std::string& below : found->second) {
            if (reached.insert(below).second) {
                open.push_back(below);
            }
        }
    }
    return reached;
}

} // namespace

TEST(LayerOrder, NoFileIncludesAFolderAboveItsOwn) {
    std::string error;
    const auto order = DocumentedOrder(error);
    ASSERT_TRUE(error.empty()) << error;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t files = 0;
    for (auto entry = fs::recursive_directory_iterator(kSource);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = fs::relative(entry->path(), kSource).generic_string();
        if (entry->is_directory() &&
            (kOutside.count(relative) != 0 || relative.rfind("build", 0) == 0)) {
            entry.disable_recursion_pending();
            continue;
        }
        const std::string extension = entry->path().extension().string();
        if (!entry->is_regular_file() ||
            (extension != ".h" && extension != ".cpp" && extension != ".c")) {
            continue;
        }
        const std::string layer = LayerOf(relative);
        if (relative.find('/') == std::string::npos) {
            continue;
        }
        ASSERT_TRUE(order.count(layer) != 0)
            << relative << ": its folder " << layer
            << " has no place in docs/development.md's layer order";
        const std::set<std::string> allowed = Reachable(order, layer);
        std::ifstream file(entry->path());
        int number = 0;
        for (std::string line; std::getline(file, line);) {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, include)) {
                continue;
            }
            const std::string target = match[1];
            if (target.find('/') == std::string::npos) {
                continue; // beside the file, or generated (ui_*.h)
            }
            const std::string targetLayer = LayerOf(target);
            if (kOutside.count(targetLayer) != 0 && targetLayer != "tests") {
                continue;
            }
            if (order.count(targetLayer) == 0 && targetLayer != "tests") {
                continue; // a library's own folder (<CLI/CLI.hpp> is in brackets anyway)
            }
            EXPECT_TRUE(allowed.count(targetLayer) != 0)
                << relative << ":" << number << " includes " << target << ": " << layer
                << " does not stand on " << targetLayer;
        }
        ++files;
    }
    EXPECT_GT(files, 100u);
}
