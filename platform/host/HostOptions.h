// What the host is asked to do: its command line (an embed tag's attributes and the host's own
// options) and the script of input events and requests it plays into the plug-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvx::host {

// One attribute of the embed, passed to the plug-in as given. A bare NAME has no value (null).
struct Attribute {
    std::string name;
    std::optional<std::string> value;
};

enum class ScriptVerb {
    PressButton, ReleaseButton, MovePointer, PressKey, ReleaseKey, ExposeWindow, Resize, Hide, Show, Stream, Destroy, PrintFull, PrintEmbed,
    Shot, Quit, UnsetWindow, UnsetWsInfo,
};

// "at FRAME COMMAND": the command runs once the run has reached frame FRAME: the plug-in's timer
// ticks while it has the window, the host's own frames while it has none.
struct ScriptCommand {
    uint64_t frame = 0;
    int line = 0;
    ScriptVerb verb = ScriptVerb::Quit;
    int button = 0;           // PressButton, ReleaseButton
    int x = 0, y = 0;         // PressButton, ReleaseButton, MovePointer; width and height for Resize
    unsigned buttons = 0;     // MovePointer: the X button masks held
    unsigned long keysym = 0; // PressKey, ReleaseKey
    bool shift = false;       // PressKey, ReleaseKey
    std::string text;         // Stream: the URL; Shot: the file
    std::string word;         // the command as the script writes it ("stream"), for messages
};

struct HostOptions {
    std::string plugin_path;
    std::vector<Attribute> attributes;  // as passed to the plug-in, host additions included
    std::string src;                    // the world file (the `src` attribute)
    int width = 640;
    int height = 480;
    std::string url;                    // the main stream's URL
    bool headless = false;
    int visual_depth = 24;
    bool stream_before_window = false;
    // --motion-hints: the widget asks for motion hints, and the pointer's presses, moves and
    // releases are made with the server's own pointer, as a user's hand makes them.
    bool motion_hints = false;
    // --widget-motion=all: the widget asks for all pointer motion as a hint, as a GTK host's widget
    // does; the toolkit then hands every motion, also one with no button held, to the plug-in's
    // handler. none (the default): the widget asks for no motion of its own.
    bool widget_motion_all = false;
    bool as_file = false;
    int32_t chunk = 16384;
    // --write-every=N: a stream's Nth write waits for frame (N - 1) x this many frames after the
    // stream began, as a slow link brings it; 0 writes at every turn.
    uint64_t write_every = 0;
    // --unknown-length: the streams tell no length (end = 0), as a server that sends none.
    bool unknown_length = false;
    std::optional<uint64_t> abort_at;
    std::optional<uint64_t> frames;
    uint64_t timeout_ms = 30000;
    std::string screenshot;
    std::string log_path;  // empty: standard error
    std::vector<std::pair<std::string, std::string>> maps;  // URL -> file
    std::vector<ScriptCommand> script;  // in the order to run them

    // ---- Java ----
    bool java = false;                        // --java=jvm: a Java runtime for the plug-in
    std::string java_codebase;                // the page's classes
    std::vector<std::string> java_classpath;  // added to the runtime's class path
    // The peer class made for the instance (tests: a subclass of the host's peer).
    std::string java_peer_class = "com/tarvex/NNTarvexMain";
};

// The outcome of reading the command line: an error message for exit code 1, or a request for help.
struct ParseResult {
    bool ok = false;
    bool help = false;
    std::string error;
};

// Reads `tvxhost --plugin=PATH [options] NAME=VALUE ...`. Relative paths are made absolute
// against the working directory; the script file is read and checked here, so that a mistake
// is reported before anything starts.
ParseResult parse_command_line(int argc, const char* const* argv, HostOptions& options);

// Reads a script's text into commands, stably ordered by frame. Answers an error naming the line.
std::optional<std::string> parse_script(const std::string& text, std::vector<ScriptCommand>& commands);

// The usage text printed for --help and after a usage error.
const char* usage_text();

// Why a file cannot be read as a regular file, or nothing when it can.
std::optional<std::string> why_unreadable(const std::string& path);

// Strict decimal parsing: digits only, within [min, max].
std::optional<uint64_t> parse_decimal(const std::string& text, uint64_t min, uint64_t max);

}  // namespace tvx::host
