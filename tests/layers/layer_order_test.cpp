// Holds the engine to the tier order written in ARCHITECTURE.md: every include, every forward
// declaration of a class, every member function's definition, and the order of the sub-folders
// of a folder where the document writes one. The link-time half of the check builds each tier as a
// shared library of its own (tests/layers/CMakeLists.txt).
#include "layers/PairList.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using tvxtest::layers::read_pairs;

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

struct Include {
    std::string file;
    int line;
    std::string target;
};

// Every source of the engine's tiers, relative to the root, in path order.
std::vector<std::string> engine_files(const fs::path& root, const Tiers& tiers) {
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
    return files;
}

// Every quoted include of the engine's sources whose target lies in a tier, in path order.
std::vector<Include> engine_includes(const fs::path& root, const Tiers& tiers) {
    const std::vector<std::string> files = engine_files(root, tiers);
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
    const auto known = read_pairs(root / "tests/layers/known_layer_violations.txt");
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

// ---- classes: forward declarations and member definitions ----

// "file class" pairs of a list of known cases still to be moved; '#' starts a comment.

struct Sources {
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> lines;
    // Each class or struct defined with a body, by name, with the tiers that define one so named.
    std::map<std::string, std::set<int>> defined_in;
};

Sources read_sources(const fs::path& root, const Tiers& tiers) {
    Sources src;
    src.files = engine_files(root, tiers);
    const std::regex definition(R"re(^\s*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^:]|\{|$))re");
    for (const std::string& file : src.files) {
        std::ifstream in(root / file);
        std::vector<std::string>& lines = src.lines[file];
        for (std::string text; std::getline(in, text);) lines.push_back(text);
        const int tier = tier_of(tiers, file);
        for (const std::string& text : lines) {
            std::smatch m;
            const size_t end = text.find_last_not_of(" \t");
            if (std::regex_search(text, m, definition) && (end == std::string::npos || text[end] != ';'))
                src.defined_in[m[1].str()].insert(tier);
        }
    }
    return src;
}

// The highest tier (nearest the top of the table) that defines the class; -1 for none.
int defining_tier(const Sources& src, const std::string& name) {
    const auto it = src.defined_in.find(name);
    if (it == src.defined_in.end() || it->second.empty()) return -1;
    return *it->second.begin();
}

// Reports each case not in the known list and each known entry that no longer occurs.
void check_against_known(const std::vector<std::pair<std::pair<std::string, std::string>, std::string>>& found,
                         const fs::path& list, const char* what) {
    const auto known = read_pairs(list);
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [key, message] : found) {
        if (known.count(key)) {
            seen.insert(key);
            continue;
        }
        ADD_FAILURE() << message;
    }
    for (const auto& [file, name] : known)
        if (!seen.count({file, name}))
            ADD_FAILURE() << list.filename().string() << " lists " << file << " " << name << ", which no longer "
                          << what << ": remove the entry";
}

// Each forward declaration, and each friend declaration, that names a class a tier further down
// defines: the key (file, class) with the message that names it. A friend names its class as a
// declaration does, so it is held to the same order.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> upward_declarations(const Sources& src,
                                                                                             const Tiers& tiers) {
    const std::regex declaration(R"re(^\s*(?:friend\s+)?(?:class|struct)\s+(\w+)\s*;)re");
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> found;
    for (const std::string& file : src.files) {
        const int tier = tier_of(tiers, file);
        const std::vector<std::string>& lines = src.lines.at(file);
        for (size_t n = 0; n < lines.size(); ++n) {
            std::smatch m;
            if (!std::regex_search(lines[n], m, declaration)) continue;
            const std::string name = m[1].str();
            const int at = defining_tier(src, name);
            if (tier < 0 || at <= tier) continue;
            std::ostringstream message;
            message << file << ":" << n + 1 << ": declares " << name << ", a class of " << tiers.names[at]
                    << ", which stands below " << tiers.names[tier];
            found.push_back({{file, name}, message.str()});
        }
    }
    return found;
}

TEST(LayerOrder, NoForwardDeclarationNamesAClassOfATierBelow) {
    const fs::path root = source_root();
    const Tiers tiers = read_tiers(root / "ARCHITECTURE.md");
    ASSERT_FALSE(tiers.names.empty());
    const Sources src = read_sources(root, tiers);
    check_against_known(upward_declarations(src, tiers), root / "tests/layers/known_upward_declarations.txt", "occurs");
}

// A file planted among the real sources: an interact header that declares the world's class as a
// friend, as a forward declaration or as a friend struct is named with its line; a friend of its
// own tier's class and a qualified friend are not.
TEST(LayerOrder, APlantedFriendOfATierBelowIsNamed) {
    const fs::path root = source_root();
    const Tiers tiers = read_tiers(root / "ARCHITECTURE.md");
    ASSERT_FALSE(tiers.names.empty());
    Sources src = read_sources(root, tiers);
    ASSERT_GE(defining_tier(src, "SWworld"), 0);
    const std::string planted = "interact/PlantedFriend.h";
    src.files.push_back(planted);
    src.lines[planted] = {
        "class SWplanted {",
        "    friend class SWevents;",
        "    friend class SWworld;",
        "  friend  struct   SWworld ;",
        "    friend class tvx::world::EventRuntime;",
        "};",
    };
    std::vector<std::string> messages;
    for (const auto& [key, message] : upward_declarations(src, tiers))
        if (key.first == planted) messages.push_back(message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], planted + ":3: declares SWworld, a class of world, which stands below interact");
    EXPECT_EQ(messages[1], planted + ":4: declares SWworld, a class of world, which stands below interact");
}

TEST(LayerOrder, EachMemberIsDefinedInItsClassesTier) {
    const fs::path root = source_root();
    const Tiers tiers = read_tiers(root / "ARCHITECTURE.md");
    ASSERT_FALSE(tiers.names.empty());
    const Sources src = read_sources(root, tiers);
    // A definition starts at the line's first column: an optional return type, then Class::name(.
    const std::regex member(R"re(\b(\w+)::(~?\w+|operator\s*[^\s(]+)\s*\()re");
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> found;
    for (const std::string& file : src.files) {
        if (!file.ends_with(".cpp")) continue;
        const int tier = tier_of(tiers, file);
        const std::vector<std::string>& lines = src.lines.at(file);
        for (size_t n = 0; n < lines.size(); ++n) {
            const std::string& text = lines[n];
            if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '#' ||
                text.rfind("//", 0) == 0 || text[0] == '}' || text[0] == '{')
                continue;
            std::smatch m;
            if (!std::regex_search(text, m, member)) continue;
            const std::string before = m.prefix().str();
            if (before.find_first_of("(=") != std::string::npos || before.rfind("return", 0) == 0) continue;
            const std::string cls = m[1].str();
            const auto it = src.defined_in.find(cls);
            if (tier < 0 || it == src.defined_in.end() || it->second.count(tier)) continue;
            std::ostringstream message;
            message << file << ":" << n + 1 << ": defines " << cls << "::" << m[2].str() << " in "
                    << tiers.names[tier] << ", but " << cls << " is a class of " << tiers.names[*it->second.begin()];
            found.push_back({{file, cls}, message.str()});
        }
    }
    check_against_known(found, root / "tests/layers/known_foreign_members.txt", "defines a member of that class");
}

// ---- sub-folders ----

// The rows of the "Sub-folder order" table: a folder, then its own files' place and its
// sub-folders from the top (each in backquotes). A file may include files of its own sub-folder
// and of those above it, never of one further down.
std::map<std::string, std::vector<std::string>> read_subfolder_orders(const fs::path& architecture) {
    std::map<std::string, std::vector<std::string>> orders;
    std::ifstream in(architecture);
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (in_table) break;
            in_table = line == "## Sub-folder order";
            continue;
        }
        if (!in_table || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 2) continue;
        const std::vector<std::string> folder = quoted_words(cells[0]);
        if (folder.size() == 1) orders[folder[0]] = quoted_words(cells[1]);
    }
    return orders;
}

// The place in `order` of a file under `folder` ("render/"): its first sub-folder ("raster/"), or
// the folder itself for its own files; -1 when the order does not name it.
int place_in(const std::vector<std::string>& order, const std::string& folder, const std::string& file) {
    const std::string rest = file.substr(folder.size());
    const size_t slash = rest.find('/');
    const std::string part = slash == std::string::npos ? folder : rest.substr(0, slash + 1);
    const auto it = std::find(order.begin(), order.end(), part);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

TEST(LayerOrder, SubFoldersIncludeOnlyThoseAboveThem) {
    const fs::path root = source_root();
    const Tiers tiers = read_tiers(root / "ARCHITECTURE.md");
    const auto orders = read_subfolder_orders(root / "ARCHITECTURE.md");
    ASSERT_TRUE(orders.count("render/")) << "ARCHITECTURE.md writes no order of render's sub-folders";
    for (const auto& [folder, order] : orders) {
        // Every sub-folder has its place.
        for (const fs::directory_entry& e : fs::directory_iterator(root / folder))
            if (e.is_directory()) {
                const std::string sub = e.path().filename().string() + "/";
                EXPECT_NE(std::find(order.begin(), order.end(), sub), order.end())
                    << folder << sub << " has no place in the order of " << folder;
            }
        for (const Include& inc : engine_includes(root, tiers)) {
            if (inc.file.rfind(folder, 0) != 0 || inc.target.rfind(folder, 0) != 0) continue;
            const int from = place_in(order, folder, inc.file);
            const int to = place_in(order, folder, inc.target);
            if (from < 0 || to < 0 || to <= from) continue;
            ADD_FAILURE() << inc.file << ":" << inc.line << ": includes " << inc.target << ", but " << order[from]
                          << " stands above " << order[to] << " in " << folder;
        }
    }
}

}  // namespace
