// Holds every include of the engine to the tier order written in ARCHITECTURE.md.
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A path of the tier table: a folder ("scene/") or one class's pair ("mediadecode/YIQ").
struct TierPath {
    std::string path;
    int tier;
};

struct Tiers {
    std::vector<std::string> names;
    std::vector<TierPath> paths;
    // Pairs (tier, higher tier it never includes).
    std::set<std::pair<int, int>> barred;
};

fs::path source_root() { return fs::path(tvxtest::test_source_dir()).parent_path(); }

std::vector<std::string> quoted_words(const std::string& cell) {
    static const std::regex quoted("`([^`]+)`");
    std::vector<std::string> words;
    for (std::sregex_iterator m(cell.begin(), cell.end(), quoted), end; m != end; ++m)
        words.push_back((*m)[1].str());
    return words;
}

// The rows of the "Tiers" table, in order: the tier's name, its paths and the tiers it never
// includes (each in backquotes), then what it holds.
Tiers read_tiers(const fs::path& architecture) {
    Tiers tiers;
    std::ifstream in(architecture);
    std::string line;
    bool in_table = false;
    std::vector<std::pair<int, std::vector<std::string>>> never;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (in_table) break;
            in_table = line == "## Tiers";
            continue;
        }
        if (!in_table || line.rfind("| ", 0) != 0 || line.rfind("| tier ", 0) == 0) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 3) continue;
        const int tier = static_cast<int>(tiers.names.size());
        tiers.names.push_back(cells[0].substr(1, cells[0].size() - 2));
        for (const std::string& path : quoted_words(cells[1])) tiers.paths.push_back({path, tier});
        never.push_back({tier, quoted_words(cells[2])});
    }
    for (const auto& [tier, names] : never)
        for (const std::string& name : names) {
            const auto it = std::find(tiers.names.begin(), tiers.names.end(), name);
            if (it != tiers.names.end()) tiers.barred.insert({tier, static_cast<int>(it - tiers.names.begin())});
        }
    return tiers;
}

// The tier of a path relative to the root, by the longest table path naming it; -1 for none.
int tier_of(const Tiers& tiers, const std::string& file) {
    const std::string stem = file.substr(0, file.rfind('.'));
    int tier = -1;
    size_t best = 0;
    for (const TierPath& p : tiers.paths) {
        const bool folder = p.path.back() == '/';
        const bool names_it = folder ? file.rfind(p.path, 0) == 0 : stem == p.path;
        if (names_it && p.path.size() > best) {
            best = p.path.size();
            tier = p.tier;
        }
    }
    return tier;
}

// "from-file to-file" pairs of the known violations; '#' starts a comment.
std::set<std::pair<std::string, std::string>> read_known(const fs::path& list) {
    std::set<std::pair<std::string, std::string>> known;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string from, to;
        if (fields >> from >> to) known.insert({from, to});
    }
    return known;
}

struct Include {
    std::string file;
    int line;
    std::string target;
};

// Every quoted include of the engine's sources whose target lies in a tier, in path order.
std::vector<Include> engine_includes(const fs::path& root, const Tiers& tiers) {
    std::set<std::string> tops;
    for (const TierPath& p : tiers.paths) tops.insert(p.path.substr(0, p.path.find('/')));
    std::vector<std::string> files;
    for (const std::string& top : tops)
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".def" || ext == ".inc"))
                files.push_back(fs::relative(e.path(), root).generic_string());
        }
    std::sort(files.begin(), files.end());
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> includes;
    for (const std::string& file : files) {
        std::ifstream in(root / file);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(text, m, include)) continue;
            std::string target = m[1].str();
            // A bare name is the including file's neighbour.
            if (target.find('/') == std::string::npos)
                target = (fs::path(file).parent_path() / target).generic_string();
            if (tier_of(tiers, target) >= 0) includes.push_back({file, number, target});
        }
    }
    return includes;
}

TEST(LayerOrder, TheTierTableNamesEveryEngineFolder) {
    const Tiers tiers = read_tiers(source_root() / "ARCHITECTURE.md");
    ASSERT_GE(tiers.names.size(), 5u) << "no tier table found in ARCHITECTURE.md";
    EXPECT_EQ(tiers.barred.size(), 1u) << "the host's bar on the plug-in is not read";
    for (const char* folder : {"fileformat", "audiodecode", "geomdecode", "mediadecode", "media", "scene", "render",
                               "interact", "nodes", "world", "anim", "plugin", "platform/host", "platform/jvm"})
        EXPECT_GE(tier_of(tiers, std::string(folder) + "/Any.h"), 0) << folder << " has no tier";
}

TEST(LayerOrder, NoIncludeReachesATierBelowItsOwn) {
    const fs::path root = source_root();
    const Tiers tiers = read_tiers(root / "ARCHITECTURE.md");
    ASSERT_FALSE(tiers.names.empty());
    const auto known = read_known(root / "tests/layers/known_layer_violations.txt");
    std::set<std::pair<std::string, std::string>> seen;
    for (const Include& inc : engine_includes(root, tiers)) {
        const int from = tier_of(tiers, inc.file);
        const int to = tier_of(tiers, inc.target);
        const bool barred = tiers.barred.count({from, to}) > 0;
        if (from < 0 || (to <= from && !barred)) continue;
        if (known.count({inc.file, inc.target})) {
            seen.insert({inc.file, inc.target});
            continue;
        }
        ADD_FAILURE() << inc.file << ":" << inc.line << ": includes " << inc.target << ", but "
                      << tiers.names[from] << (barred ? " never includes " : " stands below ") << tiers.names[to];
    }
    for (const auto& [file, target] : known)
        if (!seen.count({file, target}))
            ADD_FAILURE() << "known_layer_violations.txt lists " << file << " -> " << target
                          << ", which no longer breaks the order: remove the entry";
}

}  // namespace
