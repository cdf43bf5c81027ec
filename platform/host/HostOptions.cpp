// Reading the host's command line and script. Nothing here trusts its input: every number is
// range-checked, every attribute name and value is kept as bytes, and a mistake is one message.
#include "platform/host/HostOptions.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include <X11/Xlib.h>

#include "platform/host/Limits.h"

namespace tvx::host {

namespace {

// Compares without regard to case, so WIDTH, Width and width all name the same attribute.
bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Works on the text alone: the path need not exist, and "." or ".." parts stay in it. An empty
// path stays empty, and when the working directory cannot be read the path comes back relative as
// given.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "W,H" with each side in 1..kMaxWindowSide.
bool parse_size_pair(const std::string& text, int& w, int& h) {
    // Splits at the first comma, so "640,480" gives 640 and 480, while "640,480,1" fails because
    // "480,1" is not all digits. w and h are written only once both halves have passed.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    const auto a = parse_decimal(text.substr(0, comma), 1, kMaxWindowSide);
    const auto b = parse_decimal(text.substr(comma + 1), 1, kMaxWindowSide);
    if (!a || !b) return false;
    w = int(*a);
    h = int(*b);
    return true;
}

// Answers an error message, or nothing on success, with the content in text. An empty file is no
// error: it gives empty text, and so a script without commands.
std::optional<std::string> read_small_file(const std::string& path, std::string& text) {
    // A directory opens as a stream that reads as empty, which would pass for a script of nothing.
    if (const auto why = why_unreadable(path)) return "cannot read " + quoted(path) + ": " + *why;
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + quoted(path) + ": " + strerror(errno);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    // The limit follows from the script's own bounds: 100000 lines of 4096 bytes make 409600000
    // bytes. Line count and line length are checked one by one later, in parse_script.
    if (text.size() > size_t(kMaxScriptLines) * kMaxScriptLineBytes) return quoted(path) + " is too large";
    return std::nullopt;
}

// Takes the sign off first, because parse_decimal accepts digits only: "-12" is read as 12 and
// negated. A lone "-" leaves an empty text and is refused, as are "+5" and "-32768". The range is
// symmetric and fits the signed 16-bit coordinates of X events.
std::optional<int> parse_coordinate(const std::string& t) {
    const bool negative = !t.empty() && t[0] == '-';
    const auto v = parse_decimal(negative ? t.substr(1) : t, 0, 32767);
    if (!v) return std::nullopt;
    return negative ? -int(*v) : int(*v);
}

}  // namespace

// The answer is the reason for failure, so an empty optional means the file can be read. Opening
// the file tests the permissions as well as the existence, and it leaves nothing open behind it.
std::optional<std::string> why_unreadable(const std::string& path) {
    // Non-blocking, so that a named pipe given as a file cannot stall the host.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // errno has to be read before another call can change it.
    if (fd < 0) return std::string(strerror(errno));
    struct stat st{};
    // Asks about the open descriptor and not the path, so the answer concerns the very file that
    // was opened. A directory can be opened read-only too, and is turned away here.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) return std::string("not a regular file");
    return std::nullopt;
}

std::optional<uint64_t> parse_decimal(const std::string& text, uint64_t min, uint64_t max) {
    // Nineteen digits at most keep the sum below from overflowing: the largest such number,
    // 9999999999999999999, is still under 2^64. Leading zeros count towards the nineteen.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v < min || v > max) return std::nullopt;
    return v;
}

namespace {

// The script's commands: the form of each, as --help shows it and as a mistake names it.
struct CommandForm {
    // The word as the script writes it; it is matched exactly, so "Press" is unknown.
    const char* verb;
    const char* form;
    const char* meaning;
};
// This table decides which verbs parse_script accepts, and it feeds both the usage text and the
// messages about wrong arguments. A new verb needs an entry here and also a branch, or a row in
// the plain table, in parse_script.
constexpr CommandForm kCommandForms[] = {
    {"press", "press BUTTON X Y", "press BUTTON (1 to 5) at pixel X,Y of the window"},
    {"release", "release BUTTON X Y", "release BUTTON at X,Y"},
    {"move", "move X Y [HELD]", "move the pointer to X,Y; HELD: the buttons held, as digits (13)"},
    {"key", "key KEYSYM [shift]", "press the key of an X keysym name (a, Left, Return, F1)"},
    {"keyup", "keyup KEYSYM [shift]", "release it; shift: with Shift held"},
    {"expose", "expose", "expose the whole window"},
    {"resize", "resize W H", "resize the window to W x H (1 to 4096) and hand it over"},
    {"hide", "hide", "hand the plug-in no window"},
    {"show", "show", "hand the window over again"},
    {"unset-window", "unset-window", "take the window away as no window at all (a null NPWindow)"},
    {"unset-wsinfo", "unset-wsinfo", "take the window away as one without platform data (ws_info)"},
    {"stream", "stream URL", "stream URL to the instance (a --map URL or a file: URL)"},
    {"print", "print full|embed", "ask the plug-in to print, full page or embedded"},
    {"destroy", "destroy", "destroy the instance"},
    {"shot", "shot FILE.png", "write the window to FILE.png"},
    {"quit", "quit", "end the run"},
};

// The pointer leads into the constant table and so stays valid; null means that there is no such
// command.
const CommandForm* form_of(const std::string& verb) {
    for (const CommandForm& f : kCommandForms)
        if (verb == f.verb) return &f;
    return nullptr;
}

// A script line as a message quotes it: control bytes shown as '?', at most 80 bytes.
std::string quoted_line(const std::string& text) {
    std::string out;
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be negative,
    // compare below 0x20 and turn into '?'. With it, the bytes of UTF-8 text pass through
    // unchanged.
    for (const char c : text.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (text.size() > 80) out += "...";
    return quoted(out);
}

}  // namespace

const char* usage_text() {
    // Built on the first call and kept in a static, so the pointer handed out stays valid after
    // the function returns.
    static const std::string text = [] {
        std::string t =
            "usage: tvxhost --plugin=PATH [options] NAME=VALUE ...\n"
            "  Attributes are passed to the plug-in as an embed tag's: src names the world file,\n"
            "  width and height the window size (default 640 x 480). NAME alone passes no value.\n"
            "options:\n"
            "  --headless              run on a private Xvfb even when DISPLAY is set\n"
            "  --visual-depth=D        depth of the private server's screen: 8, 15, 16 or 24 (24)\n"
            "  --window-size=W,H       window size, passed as the width and height attributes\n"
            "  --url=URL               URL of the world's stream (default file:// and the path of src)\n"
            "  --map=URL=FILE          answer requests for URL with FILE\n"
            "  --stream-before-window  start the world's stream before the window is handed over\n"
            "  --as-file               also hand the stream's file to the plug-in before it ends\n"
            "  --motion-hints          deliver motion as hints, as browsers whose widget asks for\n"
            "                          PointerMotionHintMask do: one motion event until the plug-in\n"
            "                          asks where the pointer is. The script's press, move and release\n"
            "                          then move and press the server's own pointer (XTEST), and a\n"
            "                          press or release first moves it to its X,Y; move's HELD is\n"
            "                          what the server holds already\n"
            "  --widget-motion=none|all\n"
            "                          all: the widget asks for all pointer motion, as hints\n"
            "                          (PointerMotionMask | PointerMotionHintMask), as a GTK host's\n"
            "                          widget does; the toolkit then hands every motion, also one\n"
            "                          with no button held, to the plug-in's handler (none)\n"
            "  --chunk=N               largest write in bytes, 1 to 16384 (16384)\n"
            "  --write-every=N         a slow link: a stream's writes come N frames apart, the first\n"
            "                          at once (without it, one a turn)\n"
            "  --unknown-length        the streams tell no length (end=0), as a server that sends none\n"
            "  --abort-at=BYTES        break the world's stream off after BYTES bytes\n"
            "  --frames=N              end once the run has reached frame N (see FRAMES below)\n"
            "  --timeout-ms=N          give up waiting for --frames after N ms (30000)\n"
            "  --fixed-step            pass FRAMESKIP=0: the world advances 1000/30 ms per frame,\n"
            "                          however long the frame took (headless: faster than real time)\n"
            "  --screenshot=FILE.png   write the window to FILE.png at the end of the run\n"
            "  --script=FILE           play the lines of FILE (see SCRIPT below)\n"
            "  --log=FILE              log every call between host and plug-in to FILE; without it\n"
            "                          only errors, page scripts and screenshots are shown\n"
            "  --java=jvm|none         offer the plug-in a Java runtime (none)\n"
            "  --java-codebase=DIR     the page's Java classes, sandboxed like the world's\n"
            "  --java-classpath=PATH   add PATH (':'-separated) to the Java runtime's class path\n"
            "FRAMES: a frame is one tick of the plug-in's timer while it has the window, and 1000/30 ms\n"
            "  of the host's own clock while it has none (after hide, unset-window, unset-wsinfo or\n"
            "  destroy, until show or resize).\n"
            "SCRIPT: one command a line, \"at FRAME COMMAND\"; FRAME 0 runs before the first frame, the\n"
            "  commands of one frame run in file order, and a line starting with # is a comment.\n"
            "  X and Y are window pixels from -32767 to 32767. COMMAND is one of:\n";
        for (const CommandForm& f : kCommandForms) {
            std::string form = f.form;
            // Pads the form to 23 columns so that the meanings line up: "quit" gets 19 spaces. A
            // form of 23 characters or more would still get one space to part it from its meaning.
            form.resize(std::max<size_t>(form.size() + 1, 23), ' ');
            t += "    " + form + f.meaning + "\n";
        }
        t += "exit codes: 0 success, 1 usage or attribute error, 2 plug-in not loaded or refused,\n"
             "  3 no display, 4 --frames not reached in time, 5 the Java runtime cannot start,\n"
             "  6 --frames reached but no world shown (the last world the run meant to show failed\n"
             "  to load or had not arrived: see the message),\n"
             "  7 a script's stream found nothing to stream (no --map entry, or no readable file),\n"
             "  8 a script command came after destroy, 9 a screenshot could not be written,\n"
             "  130 and 143 stopped by SIGINT and SIGTERM\n";
        return t;
    }();
    return text.c_str();
}

// Appends to commands and answers nothing on success, or a message at the first mistake. After a
// mistake the commands read before it are still in the vector, unsorted, so the caller must look
// at the answer first.
std::optional<std::string> parse_script(const std::string& text, std::vector<ScriptCommand>& commands) {
    std::istringstream in(text);
    std::string line_text;
    int line = 0;
    while (std::getline(in, line_text)) {
        ++line;
        // Counts lines as the file has them, blank ones and comments included, which keeps the
        // numbers in messages equal to those an editor shows.
        if (line > kMaxScriptLines) return "script has more than " + std::to_string(kMaxScriptLines) + " lines";
        if (line_text.size() > size_t(kMaxScriptLineBytes)) return "script line " + std::to_string(line) + ": too long";
        std::istringstream words_in(line_text);
        std::vector<std::string> w;
        // Splits at white space, with no quoting: "at 30 press 1 100 50" gives six words, and a
        // file name with a space in it becomes two arguments. A carriage return at the end of a
        // line counts as white space and drops out.
        for (std::string word; words_in >> word;) w.push_back(word);
        // The test for no words must come first, since w[0] exists only when there is one. Only a
        // first word starting with '#' makes a comment; in "at 5 hide # later" the '#' is an
        // argument, and hide takes none.
        if (w.empty() || w[0][0] == '#') continue;
        const auto fail = [&](const std::string& why) {
            return "script line " + std::to_string(line) + " " + quoted_line(line_text) + ": " + why;
        };
        if (w[0] != "at" || w.size() < 3) return fail("expected \"at FRAME COMMAND\"");
        const auto frame = parse_decimal(w[1], 0, kMaxFrames);
        if (!frame) return fail("frame " + quoted(w[1]) + " is not a number from 0 to " + std::to_string(kMaxFrames));
        ScriptCommand c;
        c.frame = *frame;
        c.line = line;
        c.word = w[2];
        const std::string& verb = w[2];
        // What follows the verb: for "at 30 press 1 100 50" these are "1", "100" and "50". The
        // size test above guarantees the three words that are skipped here.
        const std::vector<std::string> args(w.begin() + 3, w.end());
        const auto arity = [&](size_t lo, size_t hi) { return args.size() >= lo && args.size() <= hi; };
        const CommandForm* form = form_of(verb);
        // This test has to stay ahead of any use of bad_args, which dereferences form, and ahead
        // of the last branch below, which counts on a known verb.
        if (form == nullptr) return fail("unknown command " + quoted(verb));
        const auto bad_args = [&] { return fail("expected \"at FRAME " + std::string(form->form) + "\""); };
        if (verb == "press" || verb == "release") {
            if (!arity(3, 3)) return bad_args();
            const auto b = parse_decimal(args[0], 1, 5);
            const auto x = parse_coordinate(args[1]);
            const auto y = parse_coordinate(args[2]);
            if (!b || !x || !y) return bad_args();
            c.verb = verb == "press" ? ScriptVerb::PressButton : ScriptVerb::ReleaseButton;
            c.button = int(*b);
            c.x = *x;
            c.y = *y;
        } else if (verb == "move") {
            if (!arity(2, 3)) return bad_args();
            const auto x = parse_coordinate(args[0]);
            const auto y = parse_coordinate(args[1]);
            if (!x || !y) return bad_args();
            c.verb = ScriptVerb::MovePointer;
            c.x = *x;
            c.y = *y;
            if (args.size() == 3) {
                // The buttons held, as digits: "1", "13".
                for (const char d : args[2]) {
                    if (d < '1' || d > '5') return bad_args();
                    // X's button masks are neighbouring bits, so the digit is the shift: "13"
                    // gives Button1Mask | Button3Mask, 0x100 | 0x400 = 0x500. A repeated digit
                    // changes nothing, as the bits are combined with OR.
                    c.buttons |= Button1Mask << (d - '1');
                }
            }
        } else if (verb == "key" || verb == "keyup") {
            if (!arity(1, 2) || (args.size() == 2 && args[1] != "shift")) return bad_args();
            // The lookup needs no display connection, so a script can be checked before any X
            // server runs. Keysym names are case-sensitive: "Return" is known, "return" is not.
            const KeySym sym = XStringToKeysym(args[0].c_str());
            if (sym == NoSymbol) return fail("unknown key " + quoted(args[0]) + ", expected an X keysym name");
            c.verb = verb == "key" ? ScriptVerb::PressKey : ScriptVerb::ReleaseKey;
            c.keysym = sym;
            // The number of arguments is enough here, because a second one other than "shift" was
            // refused above.
            c.shift = args.size() == 2;
        } else if (verb == "resize") {
            if (!arity(2, 2)) return bad_args();
            const auto wd = parse_decimal(args[0], 1, kMaxWindowSide);
            const auto ht = parse_decimal(args[1], 1, kMaxWindowSide);
            if (!wd || !ht) return bad_args();
            c.verb = ScriptVerb::Resize;
            c.x = int(*wd);
            c.y = int(*ht);
        } else if (verb == "print") {
            if (!arity(1, 1) || (args[0] != "full" && args[0] != "embed")) return bad_args();
            c.verb = args[0] == "full" ? ScriptVerb::PrintFull : ScriptVerb::PrintEmbed;
        } else if (verb == "stream" || verb == "shot") {
            if (!arity(1, 1)) return bad_args();
            c.verb = verb == "stream" ? ScriptVerb::Stream : ScriptVerb::Shot;
            // A screenshot's path is taken relative to the host's working directory, not to the
            // script's place. A stream's URL is kept as written.
            c.text = verb == "shot" ? absolute_path(args[0]) : args[0];
        } else {
            // The commands without arguments. Together with the branches above, these rows have to
            // cover each verb of kCommandForms.
            static const std::pair<const char*, ScriptVerb> plain[] = {
                {"expose", ScriptVerb::ExposeWindow}, {"hide", ScriptVerb::Hide},       {"show", ScriptVerb::Show},
                {"destroy", ScriptVerb::Destroy}, {"quit", ScriptVerb::Quit},
                {"unset-window", ScriptVerb::UnsetWindow}, {"unset-wsinfo", ScriptVerb::UnsetWsInfo},
            };
            const auto it = std::find_if(std::begin(plain), std::end(plain), [&](const auto& p) { return verb == p.first; });
            if (!arity(0, 0)) return bad_args();
            // it is used without a test against the end: form_of has accepted the verb and no
            // branch above took it, so it must be in plain. A verb added only to kCommandForms
            // would break this.
            c.verb = it->second;
        }
        commands.push_back(std::move(c));
    }
    // The sort must be stable, as commands of one frame run in file order: lines for frames 10, 0
    // and 10 come out as 0, the first 10, the second 10.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    return std::nullopt;
}

// Works in two passes. The loop reads the options and collects the attributes; what depends on
// several arguments, such as the window size, the source and the default URL, is settled after it,
// so options and attributes may come in any order.
ParseResult parse_command_line(int argc, const char* const* argv, HostOptions& o) {
    ParseResult r;
    const auto fail = [&](const std::string& why) {
        // ok stays false here, so an error can be told from success by that field. Options read
        // before the mistake remain set in o.
        r.error = why;
        return r;
    };
    bool options_ended = false;
    std::optional<std::pair<int, int>> window_size;
    bool fixed_step = false;
    std::string script_path;
    for (int i = 1; i < argc; ++i) {
        // A null entry is treated as an empty argument, which then fails as an attribute with an
        // empty name.
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // Only a leading "--" makes an option; "-x" is taken as an attribute. After a bare "--",
        // arguments that start with two dashes are attributes too.
        if (!options_ended && arg.rfind("--", 0) == 0) {
            if (arg == "--") {
                options_ended = true;
                continue;
            }
            const auto eq = arg.find('=');
            // Without '=' the position is npos, and substr then takes the whole argument as the
            // key.
            const std::string key = arg.substr(0, eq);
            const bool has_value = eq != std::string::npos;
            const std::string value = has_value ? arg.substr(eq + 1) : "";
            // Answers whether the flag was well formed, not its new state: "--headless=1" is
            // refused and leaves the target alone.
            const auto flag = [&](bool& target) {
                if (has_value) return false;
                target = true;
                return true;
            };
            // Gives nothing for an option without '=' as well as for a bad number, so one message
            // serves both. "--chunk=" fails too, since parse_decimal refuses an empty text.
            const auto number = [&](uint64_t lo, uint64_t hi) { return has_value ? parse_decimal(value, lo, hi) : std::nullopt; };
            const auto bad = [&](const std::string& what) { return fail("option " + key + ": " + what); };
            if (key == "--help") {
                // Help ends the reading at once with ok still false, so the caller has to look at
                // help as well. Mistakes in earlier arguments have been reported by then; later
                // arguments are never looked at.
                r.help = true;
                return r;
            } else if (key == "--plugin") {
                if (value.empty()) return bad("needs a path");
                o.plugin_path = absolute_path(value);
            } else if (key == "--headless") {
                if (!flag(o.headless)) return bad("takes no value");
            } else if (key == "--stream-before-window") {
                if (!flag(o.stream_before_window)) return bad("takes no value");
            } else if (key == "--motion-hints") {
                if (!flag(o.motion_hints)) return bad("takes no value");
            } else if (key == "--widget-motion") {
                if (value != "none" && value != "all") return bad("must be none or all");
                o.widget_motion_all = value == "all";
            } else if (key == "--unknown-length") {
                if (!flag(o.unknown_length)) return bad("takes no value");
            } else if (key == "--write-every") {
                const auto n = number(1, kMaxFrames);
                if (!n) return bad("must be a whole number of frames from 1 to " + std::to_string(kMaxFrames));
                o.write_every = *n;
            } else if (key == "--as-file") {
                if (!flag(o.as_file)) return bad("takes no value");
            } else if (key == "--fixed-step") {
                if (!flag(fixed_step)) return bad("takes no value");
            } else if (key == "--visual-depth") {
                const auto d = number(1, 32);
                // The range above is only a first sieve; the test for no number must come first,
                // because the comparisons dereference d.
                if (!d || (*d != 8 && *d != 15 && *d != 16 && *d != 24)) return bad("must be 8, 15, 16 or 24");
                o.visual_depth = int(*d);
            } else if (key == "--window-size") {
                int w = 0, h = 0;
                if (!has_value || !parse_size_pair(value, w, h))
                    return bad("must be W,H with whole numbers from 1 to " + std::to_string(kMaxWindowSide));
                // Only remembered here, because width and height attributes may still follow; it
                // is applied after the loop.
                window_size = {w, h};
            } else if (key == "--url") {
                if (value.empty()) return bad("needs a URL");
                o.url = value;
            } else if (key == "--map") {
                // URL=FILE; a query string may hold '=', a file name hardly ever.
                const auto split = value.rfind('=');
                // Splitting at the last '=' turns "page?x=1=a.bin" into the URL "page?x=1" and the
                // file "a.bin". An empty URL or an empty file name is refused.
                if (!has_value || split == std::string::npos || split == 0 || split + 1 == value.size())
                    return bad("must be URL=FILE");
                const std::string file = absolute_path(value.substr(split + 1));
                if (const auto why = why_unreadable(file)) return bad("cannot read " + quoted(file) + ": " + *why);
                o.maps.emplace_back(value.substr(0, split), file);
            } else if (key == "--chunk") {
                const auto n = number(1, kMaxWriteBytes);
                if (!n) return bad("must be a whole number from 1 to " + std::to_string(kMaxWriteBytes));
                o.chunk = int32_t(*n);
            } else if (key == "--abort-at") {
                // Zero is a valid place to break off and differs from the option being absent,
                // which leaves abort_at empty. The upper bound, 9223372036854775807, has nineteen
                // digits, just what parse_decimal still takes.
                const auto n = number(0, UINT64_MAX / 2);
                if (!n) return bad("must be a whole number of bytes");
                o.abort_at = *n;
            } else if (key == "--frames") {
                const auto n = number(1, kMaxFrames);
                if (!n) return bad("must be a whole number from 1 to " + std::to_string(kMaxFrames));
                o.frames = *n;
            } else if (key == "--timeout-ms") {
                const auto n = number(1, kMaxTimeoutMs);
                if (!n) return bad("must be a whole number from 1 to " + std::to_string(kMaxTimeoutMs));
                o.timeout_ms = *n;
            } else if (key == "--screenshot") {
                if (value.empty()) return bad("needs a file name");
                o.screenshot = absolute_path(value);
            } else if (key == "--script") {
                if (value.empty()) return bad("needs a file name");
                // Only the name is kept for now, so when the option is repeated the last file is
                // the one that gets read.
                script_path = absolute_path(value);
            } else if (key == "--log") {
                if (value.empty()) return bad("needs a file name");
                o.log_path = absolute_path(value);
            } else if (key == "--java") {
                if (value != "jvm" && value != "none") return bad("must be jvm or none");
                o.java = value == "jvm";
            } else if (key == "--java-codebase") {
                if (value.empty()) return bad("needs a directory");
                o.java_codebase = absolute_path(value);
            } else if (key == "--java-classpath") {
                if (value.empty()) return bad("needs a path");
                for (size_t start = 0; start <= value.size();) {
                    // Without a further ':' the search gives npos, which min turns into the end of
                    // the text. For "a::b" the pieces are "a", an empty one that is skipped, and
                    // "b"; start then moves past the size and the loop ends.
                    const size_t end = std::min(value.find(':', start), value.size());
                    if (end > start) o.java_classpath.push_back(absolute_path(value.substr(start, end - start)));
                    start = end + 1;
                }
            } else {
                return fail("unknown option " + quoted(key));
            }
            continue;
        }
        // Counts the attributes given by the user. Width, height and FRAMESKIP may be added below,
        // so up to 1003 can result.
        if (o.attributes.size() >= size_t(kMaxAttributes))
            return fail("more than " + std::to_string(kMaxAttributes) + " attributes");
        const auto eq = arg.find('=');
        Attribute a;
        a.name = arg.substr(0, eq);
        // The first '=' splits, so "a=b=c" has the value "b=c". "a=" has an empty value, while "a"
        // has none.
        if (eq != std::string::npos) a.value = arg.substr(eq + 1);
        if (a.name.empty()) return fail("attribute " + std::to_string(o.attributes.size() + 1) + ": empty name");
        o.attributes.push_back(std::move(a));
    }
    if (o.plugin_path.empty()) return fail("--plugin=PATH is required");

    // The host's own attributes; a later one wins, as it does for the plug-in.
    bool have_src = false;
    for (auto& a : o.attributes) {
        if (same_name(a.name, "width") || same_name(a.name, "height")) {
            if (window_size) {
                // With --window-size, the attributes given are rewritten in place, so the plug-in
                // sees the same size as the window. Their own values are not checked then.
                a.value = std::to_string(same_name(a.name, "width") ? window_size->first : window_size->second);
                continue;
            }
            const auto v = a.value ? parse_decimal(*a.value, 1, kMaxWindowSide) : std::nullopt;
            if (!v)
                return fail("attribute " + a.name + ": " + (a.value ? quoted(*a.value) : std::string("no value")) +
                            " is not a whole number of pixels from 1 to " + std::to_string(kMaxWindowSide));
            (same_name(a.name, "width") ? o.width : o.height) = int(*v);
        } else if (same_name(a.name, "src")) {
            if (!a.value || a.value->empty()) return fail("attribute " + a.name + ": no file named");
            // A later src replaces an earlier one, and the file is tested only after the loop, so
            // just the last one has to be readable.
            o.src = absolute_path(*a.value);
            have_src = true;
        }
    }
    if (!have_src) return fail("attribute src is missing");
    if (const auto why = why_unreadable(o.src)) return fail("attribute src: cannot read " + quoted(o.src) + ": " + *why);
    if (window_size) {
        o.width = window_size->first;
        o.height = window_size->second;
        const auto has = [&](const char* n) {
            return std::any_of(o.attributes.begin(), o.attributes.end(), [&](const Attribute& a) { return same_name(a.name, n); });
        };
        // Adds only what the user left out: "--window-size=800,600 WIDTH=100" has already become
        // WIDTH=800, and gains just height=600. The test ignores case, which prevents a second
        // width beside WIDTH.
        if (!has("width")) o.attributes.push_back({"width", std::to_string(o.width)});
        if (!has("height")) o.attributes.push_back({"height", std::to_string(o.height)});
    }
    // Goes in last, so that it wins over a FRAMESKIP the user gave.
    if (fixed_step) o.attributes.push_back({"FRAMESKIP", std::string("0")});
    if (o.url.empty()) o.url = "file://" + o.src;
    if (!script_path.empty()) {
        std::string text;
        if (const auto why = read_small_file(script_path, text)) return fail("option --script: " + *why);
        // The message is passed on without a prefix, since those of parse_script already start
        // with "script".
        if (const auto why = parse_script(text, o.script)) return fail(*why);
    }
    r.ok = true;
    return r;
}

}  // namespace tvx::host
