// Holds every namespace the engine opens to the folder its file lives in.
#include "layers/PairList.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using tvxtest::layers::read_pairs;

namespace {

namespace fs = std::filesystem;

// One level up from test_source_dir(), the folder that holds both the engine folders and tests/.
// Paths taken relative to it begin with the top folder's name, which is what expected_root reads.
fs::path source_root() { return fs::path(tvxtest::test_source_dir()).parent_path(); }

// Only these folders are walked, so a new top folder goes unchecked until it is listed here. Each
// must exist under the source root, since the directory iterator throws on a missing one.
const char* const kEngineFolders[] = {"platform", "fileformat", "audiodecode", "geomdecode", "mediadecode", "scene",
                                      "render",   "interact",   "nodes",       "media",      "anim",        "world",
                                      "plugin"};

// The namespace a file's code belongs in: tvx::<top folder>, but the base tier keeps the root and
// the platform folder splits into the host, the Java runtime and the rest.
std::string expected_root(const std::string& file) {
    // Expects a path relative to the source root with forward slashes: "render/Config.h" gives
    // "render" and so tvx::render.
    const std::string top = file.substr(0, file.find('/'));
    if (top == "fileformat") return "tvx";
    if (top == "platform") {
        // rfind with position 0 is a prefix test. The closing slash in the prefix keeps a sibling
        // folder whose name merely starts with "host" out of this case.
        if (file.rfind("platform/host/", 0) == 0) return "tvx::host";
        if (file.rfind("platform/jvm/", 0) == 0) return "tvx::jvm";
        return "tvx::platform";
    }
    return "tvx::" + top;
}

// Cuts a namespace path at each "::": "tvx::render::tl" gives {tvx, render, tl}. An empty path
// gives no parts at all, not one empty part.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size() && !path.empty()) {
        const size_t next = path.find("::", at);
        parts.push_back(path.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    return parts;
}

// A path without its anonymous parts ('' for the global namespace) follows the rule when it is the
// file's root or nested in it; the base tier may also use tvx::limits, a namespace per sub-folder
// of its own, and detail namespaces.
bool follows_rule(const std::string& file, const std::string& path) {
    if (path.empty()) return true;
    const std::vector<std::string> parts = split_path(path);
    const std::vector<std::string> root = split_path(expected_root(file));
    // Only the base tier has a root of one part, plain tvx; a prefix test alone would there let in
    // every other folder's namespace, such as tvx::interact.
    if (root.size() == 1) {
        if (parts.size() == 1) return parts[0] == "tvx";
        // The second part exists: the path is not empty and the one-part case has returned. Parts
        // after it are not looked at, so anything nested in an accepted namespace passes too.
        const std::string& sub = parts[1];
        // A suffix test, so both "detail" and "keystream_detail" count; the length check keeps the
        // subtraction from wrapping on shorter names.
        const bool detail = sub.size() >= 6 && sub.compare(sub.size() - 6, 6, "detail") == 0;
        // The sub-folder exception asks the disk: tvx::records passes because fileformat/records
        // is a directory. Renaming such a folder therefore changes what is accepted.
        return parts[0] == "tvx" && (sub == "limits" || fs::is_directory(source_root() / "fileformat" / sub) || detail);
    }
    // Compares whole parts, not characters, so tvx::renderer does not pass for tvx::render. The
    // size check comes first because std::equal would otherwise read past the end of a shorter
    // path.
    return parts.size() >= root.size() && std::equal(root.begin(), root.end(), parts.begin());
}

// The code of a source: comments, literals and preprocessor lines blanked (a macro's body is
// checked where it expands, and a namespace written in one is the macro's own business).
std::string code_of(const std::string& text) {
    // The scan reads text and blanks only this copy, so a blanked character cannot affect later
    // decisions. Length and newlines stay the same, which keeps the line numbers of tokens_of true
    // to the source.
    std::string out = text;
    const size_t n = text.size();
    size_t i = 0;
    bool line_start = true;
    // Clamps to the text's end, because a literal left open there can hand in a bound past it.
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        const char c = text[i];
        // Leading blanks leave line_start set, so an indented directive is still recognised.
        if (line_start && (c == ' ' || c == '\t')) {
            ++i;
            continue;
        }
        if (line_start && c == '#') {
            // A directive runs on over each newline that follows a backslash, so a macro's
            // continued body is blanked with it. Looking at text[j - 1] is in range, as j starts
            // on the '#', not on a newline.
            size_t j = i;
            while (j < n && !(text[j] == '\n' && text[j - 1] != '\\')) ++j;
            blank(i, j);
            i = j;
            continue;
        }
        line_start = c == '\n';
        if (text.compare(i, 2, "//") == 0) {
            // Stops on the newline without consuming it, so the next round sets line_start again.
            const size_t j = std::min(text.find('\n', i), n);
            blank(i, j);
            i = j;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t j = end == std::string::npos ? n : end + 2;
            blank(i, j);
            i = j;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            // A raw string ends only at its own delimiter: R"x(...)x" is closed by )x" and quotes
            // or backslashes inside it mean nothing. This branch must come before the ordinary
            // quote, which would stop at the first inner quote.
            const std::string delim = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(delim, open);
            const size_t j = end == std::string::npos ? n : end + delim.size();
            blank(i, j);
            i = j;
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            // A backslash skips the character after it, so an escaped quote does not close the
            // literal; an unclosed one stops at the line's end instead of swallowing the rest of
            // the file.
            size_t j = i + 1;
            while (j < n && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            blank(i, j + 1);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

struct Token {
    std::string text;
    int line;
};

// Splits blanked code into whole words or numbers, "::" as one token, and single characters for
// the rest. Each token carries the line, counted from 1, on which it starts.
std::vector<Token> tokens_of(const std::string& code) {
    std::vector<Token> tokens;
    int line = 1;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '\n') ++line;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || std::isdigit(static_cast<unsigned char>(c))) {
            while (j < code.size() && (std::isalnum(static_cast<unsigned char>(code[j])) || code[j] == '_')) ++j;
        } else if (c == ':' && j < code.size() && code[j] == ':') {
            ++j;
        }
        tokens.push_back({code.substr(i, j - i), line});
        i = j;
    }
    return tokens;
}

// Numbers are grouped like words by tokens_of, so the first character has to tell them apart.
bool is_word(const std::string& s) {
    return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

struct Opened {
    int line;
    std::string path;  // without anonymous parts
    bool forward_only;
};

// The named namespace blocks a source opens, each with its full path and whether it holds nothing
// but forward declarations (which name a class where it lives and may stay).
std::vector<Opened> namespaces_of(const std::string& text) {
    const std::vector<Token> tokens = tokens_of(code_of(text));
    // One frame per open brace. Blocks are referred to by index because opened grows during the
    // scan, which could invalidate pointers into it.
    struct Frame {
        bool ns;
        int block;  // index into `opened`, or -1 for an anonymous or a non-namespace brace
        std::string path;
    };
    std::vector<Opened> opened;
    std::vector<Frame> stack;
    std::vector<std::string> statement;
    auto at_namespace_scope = [&] {
        return std::all_of(stack.begin(), stack.end(), [](const Frame& f) { return f.ns; });
    };
    auto current_path = [&] { return stack.empty() ? std::string() : stack.back().path; };
    // Passes over anonymous and extern frames, so what stands in them counts as content of the
    // nearest named namespace around them.
    auto innermost = [&] {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->block >= 0) return it->block;
        return -1;
    };
    // Called where a statement ends at namespace scope, by ';' or by an opening brace. Only
    // exactly two tokens, such as "class Layer", keep the block forward-only; "class Layer {" or a
    // template declaration clears the flag. The ';' after a class body finds the statement empty
    // and changes nothing.
    auto statement_ends = [&](bool block_follows) {
        const int b = innermost();
        const bool forward = !block_follows && statement.size() == 2 &&
                             (statement[0] == "class" || statement[0] == "struct" || statement[0] == "union");
        if (b >= 0 && !statement.empty() && !forward) opened[size_t(b)].forward_only = false;
        statement.clear();
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i].text;
        const bool ns_scope = at_namespace_scope();
        // Inside a function or class body the word is ignored, and a using-directive falls through
        // to be collected as an ordinary statement.
        if (t == "namespace" && ns_scope && !(i > 0 && tokens[i - 1].text == "using")) {
            size_t j = i + 1;
            if (j < tokens.size() && tokens[j].text == "inline") ++j;
            std::string written;
            while (j < tokens.size() && (is_word(tokens[j].text) || tokens[j].text == "::")) written += tokens[j++].text;
            if (j < tokens.size() && tokens[j].text == "{") {
                const int parent = innermost();
                // A nested namespace counts as content, so the outer block no longer holds only
                // forward declarations.
                if (parent >= 0) opened[size_t(parent)].forward_only = false;
                const std::string outer = current_path();
                // An anonymous namespace keeps the outer path; a named one is appended, so
                // "records" inside "tvx" becomes tvx::records.
                const std::string path = written.empty() ? outer : outer.empty() ? written : outer + "::" + written;
                int block = -1;
                if (!written.empty()) {
                    opened.push_back({tokens[i].line, path, true});
                    block = int(opened.size()) - 1;
                }
                stack.push_back({true, block, path});
                statement.clear();
                // Leaves i on the '{', which the loop then steps over; otherwise the brace would
                // be pushed a second time.
                i = j;
                continue;
            }
            // An alias: it opens nothing.
            while (i < tokens.size() && tokens[i].text != ";") ++i;
            statement.clear();
            continue;
        }
        // The language string, as in extern "C", was blanked by code_of, so the brace follows
        // directly. The frame counts as namespace scope, so namespaces inside the block are still
        // found.
        if (t == "extern" && ns_scope && i + 1 < tokens.size() && tokens[i + 1].text == "{") {
            stack.push_back({true, -1, current_path()});
            ++i;
            continue;
        }
        if (t == "{") {
            if (ns_scope) statement_ends(true);
            // This frame ends namespace scope until its closing brace, so the contents of bodies
            // and initialisers are not collected as statements.
            stack.push_back({false, -1, current_path()});
        } else if (t == "}") {
            // Both branches of an #if are scanned, as only the directive lines are blanked, so
            // there can be more closing braces than open frames.
            if (!stack.empty()) stack.pop_back();
        } else if (t == ";") {
            if (ns_scope) statement_ends(false);
        } else if (ns_scope) {
            statement.push_back(t);
        }
    }
    return opened;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NamespaceRule, TheScannerSeesNestingAndForwardDeclarations) {
    const std::string text =
        "// namespace tvx::commented {\n"
        "#define OPEN namespace tvx::macro {\n"
        "namespace tvx::scene {\nclass Layer;\nstruct Budget;\n}\n"
        "namespace tvx {\nnamespace records {\nconstexpr int kTag = 1;\n}\n}\n"
        "namespace {\nnamespace inner {\nint f() { const char* s = \"namespace x {\"; return s[0]; }\n}\n}\n"
        "namespace alias = tvx::scene;\n"
        "void g() {\n  struct Local {};\n}\n";
    const std::vector<Opened> found = namespaces_of(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].path, "tvx::scene");
    EXPECT_TRUE(found[0].forward_only);
    EXPECT_EQ(found[1].path, "tvx");
    EXPECT_FALSE(found[1].forward_only);
    EXPECT_EQ(found[2].path, "tvx::records");
    // The commented line and the #define before it still count, since blanking keeps their
    // newlines.
    EXPECT_EQ(found[2].line, 8);
    EXPECT_EQ(found[3].path, "inner");
    EXPECT_FALSE(found[3].forward_only);
}

TEST(NamespaceRule, TheRuleNamesEachFoldersRoot) {
    struct Case {
        const char* file;
        const char* ns;
        bool follows;
    };
    const Case cases[] = {
        {"render/tlpolygon/TLLayout.h", "tvx::render::tl", true},
        {"render/tlpolygon/TLLayout.h", "tvx::tl", false},
        {"render/Config.h", "tvx::renderer", false},
        {"mediadecode/WaveFile.h", "tvx::mediadecode", true},
        {"mediadecode/WaveFile.h", "tvx::media", false},
        {"fileformat/Text.h", "tvx", true},
        {"fileformat/Limits.h", "tvx::limits", true},
        {"fileformat/records/Records.h", "tvx::records", true},
        {"fileformat/io/Keystream.h", "tvx::keystream_detail", true},
        {"fileformat/Text.h", "tvx::interact", false},
        {"interact/Limits.h", "tvx::limits", false},
        {"platform/host/HostLog.h", "tvx::host", true},
        {"platform/host/HostLog.h", "tvx::platform", false},
        {"platform/jvm/Runtime.h", "tvx::jvm::detail", true},
        {"platform/BuildInfo.h", "tvx", false},
        {"platform/JavaNatives.h", "tvx::platform::natives", true},
        {"plugin/java/Natives.h", "tvx::plugin::natives", true},
        {"anim/input/Devices.h", "inner", false},
        {"world/core/World.cpp", "", true},
    };
    // The sub-folder cases rely on the real source tree, as follows_rule looks for
    // fileformat/records on disk.
    for (const Case& c : cases) EXPECT_EQ(follows_rule(c.file, c.ns), c.follows) << c.file << " " << c.ns;
}

// Each file goes through read_file and namespaces_of, and each block found through follows_rule.
// Failures are not fatal, so one run reports every offending block.
TEST(NamespaceRule, EveryEngineNamespaceFollowsItsFolder) {
    const fs::path root = source_root();
    const auto pending = read_pairs(root / "tests/layers/pending_namespaces.txt");
    // Pending entries that still excuse a block; whatever is missing from it at the end is stale.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<std::string> files;
    for (const char* top : kEngineFolders)
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            // generic_string gives forward slashes on every platform, as expected_root and the
            // pending list's entries need.
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".def" || ext == ".inc"))
                files.push_back(fs::relative(e.path(), root).generic_string());
        }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    // Guards against a wrong root or extension filter, with which the test would pass by checking
    // next to nothing.
    ASSERT_GT(files.size(), 100u);
    for (const std::string& file : files)
        for (const Opened& ns : namespaces_of(read_file(root / file))) {
            // Comes before the pending lookup, so an entry whose block now follows the rule or
            // only forward-declares is not marked as seen and is reported below.
            if (ns.forward_only || follows_rule(file, ns.path)) continue;
            if (pending.count({file, ns.path})) {
                seen.insert({file, ns.path});
                continue;
            }
            ADD_FAILURE() << file << ":" << ns.line << ": namespace " << ns.path << ", but code in this folder is in "
                          << expected_root(file);
        }
    for (const auto& [file, ns] : pending)
        if (!seen.count({file, ns}))
            ADD_FAILURE() << "pending_namespaces.txt lists " << file << " " << ns
                          << ", which no longer breaks the rule: remove the entry";
}

}  // namespace
