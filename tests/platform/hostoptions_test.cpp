// The host's command line and script: attributes pass to the plug-in in order and unchanged, the
// host's own attributes and options are checked, and every mistake is one message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <X11/X.h>

#include "platform/host/HostOptions.h"

namespace {

using tvx::host::HostOptions;
using tvx::host::ParseResult;
using tvx::host::ScriptCommand;
using tvx::host::ScriptVerb;

// A world file and a script file in a fresh directory.
class HostOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal. Each test gets its own directory, so tests running side by side do
        // not touch each other's files.
        char pattern[] = "/tmp/tvxhostopt.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        world_ = dir_ + "/w.zo";
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // bytes are on disk before a parse looks at the file.
        std::ofstream(world_) << "TvxF0940";
    }
    // rmdir removes only an empty directory, so both files go first. Tests that never call
    // script() have no s.txt; that remove then fails and its result is ignored.
    void TearDown() override {
        std::remove(world_.c_str());
        std::remove((dir_ + "/s.txt").c_str());
        rmdir(dir_.c_str());
    }
    // Runs the parser as main would, with a program name at index 0. The vector is taken by value,
    // so the caller's list stays as it was and can be extended and parsed again.
    ParseResult parse(std::vector<std::string> args, HostOptions& o) {
        // The insert must come before the loop below: it moves the strings, and pointers taken
        // earlier would dangle. argv gets no closing null pointer, so the count is what bounds it.
        args.insert(args.begin(), "tvxhost");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        return tvx::host::parse_command_line(int(argv.size()), argv.data(), o);
    }
    // Writes the text to s.txt and returns its path for --script. The name is fixed, so a second
    // call in one test replaces the first script.
    std::string script(const std::string& text) {
        const std::string path = dir_ + "/s.txt";
        std::ofstream(path) << text;
        return path;
    }
    std::string dir_, world_;
};

TEST_F(HostOptionsTest, AttributesPassInOrderWithTheirCaseAndNullAndEmptyValues) {
    HostOptions o;
    const ParseResult r = parse({"--plugin=p.so", "src=" + world_, "Color=ff0000", "flag", "empty=", "a=b=c"}, o);
    ASSERT_TRUE(r.ok) << r.error;
    // Six arguments give five attributes: --plugin is an option and is not counted, and src takes
    // index 0, which is why the checks start at 1.
    ASSERT_EQ(o.attributes.size(), 5u);
    EXPECT_EQ(o.attributes[1].name, "Color");
    EXPECT_EQ(o.attributes[1].value, "ff0000");
    EXPECT_EQ(o.attributes[2].name, "flag");
    EXPECT_FALSE(o.attributes[2].value.has_value());
    // value is an optional, and one that holds nothing does not compare equal to "". This line
    // therefore also proves that "empty=" has a value, unlike "flag" above.
    EXPECT_EQ(o.attributes[3].value, "");
    EXPECT_EQ(o.attributes[4].name, "a");
    // The split is at the first equals sign, so "a=b=c" gives the name "a" and the value "b=c".
    EXPECT_EQ(o.attributes[4].value, "b=c");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.url, "file://" + world_);
    EXPECT_EQ(o.chunk, 16384);
    EXPECT_EQ(o.timeout_ms, 30000u);
}

TEST_F(HostOptionsTest, HostAttributesAreReadWithoutRegardToCaseAndTheLastWins) {
    HostOptions o;
    ASSERT_TRUE(parse({"--plugin=p.so", "SRC=" + world_, "WIDTH=20", "Height=30", "width=4096"}, o).ok);
    // Both WIDTH=20 and width=4096 count as the same attribute and the later one is taken. 4096 is
    // also the largest size accepted; the bad lines below show a height of 4097 refused.
    EXPECT_EQ(o.width, 4096);
    EXPECT_EQ(o.height, 30);
    EXPECT_EQ(o.src, world_);
}

// "width=50%" alone is refused, as the WidthPercentage case shows. Here it passes because
// --window-size replaces the value, although that option stands earlier on the line.
TEST_F(HostOptionsTest, WindowSizeReplacesTheGivenSizeAndFixedStepComesLast) {
    HostOptions o;
    ASSERT_TRUE(parse({"--plugin=p.so", "--fixed-step", "--window-size=100,50", "width=50%", "src=" + world_,
                       "FRAMESKIP=1"},
                      o)
                    .ok);
    EXPECT_EQ(o.width, 100);
    EXPECT_EQ(o.height, 50);
    // Three attributes are given and two are added. The width is replaced where it stood, at 0;
    // src and the given FRAMESKIP=1 fill 1 and 2; the height was not given, so it is appended at
    // 3; the FRAMESKIP=0 of --fixed-step follows at 4, after the user's own.
    ASSERT_EQ(o.attributes.size(), 5u);
    EXPECT_EQ(o.attributes[0].name, "width");
    EXPECT_EQ(o.attributes[0].value, "100");
    EXPECT_EQ(o.attributes[3].name, "height");
    EXPECT_EQ(o.attributes[3].value, "50");
    EXPECT_EQ(o.attributes[4].name, "FRAMESKIP");
    EXPECT_EQ(o.attributes[4].value, "0");
}

TEST_F(HostOptionsTest, MotionHintsAreAsked) {
    HostOptions plain, hints;
    ASSERT_TRUE(parse({"--plugin=p.so", "src=" + world_}, plain).ok);
    EXPECT_FALSE(plain.motion_hints);
    ASSERT_TRUE(parse({"--plugin=p.so", "--motion-hints", "src=" + world_}, hints).ok);
    EXPECT_TRUE(hints.motion_hints);
    // The one attribute is src; an option that leaked into the list would make it two.
    EXPECT_EQ(hints.attributes.size(), 1u) << "the plug-in is not told";
    // The leading newline and the two spaces tie the match to the start of an option's own line,
    // so a mention elsewhere in the help does not satisfy it.
    EXPECT_NE(std::string(tvx::host::usage_text()).find("\n  --motion-hints          deliver motion as hints"),
              std::string::npos);
}

// The widget's own motion, a slow link and a stream that tells no length: none of them by default,
// none of them passed to the plug-in.
TEST_F(HostOptionsTest, WidgetMotionSlowLinksAndUnknownLengthsAreAsked) {
    HostOptions plain, asked;
    ASSERT_TRUE(parse({"--plugin=p.so", "src=" + world_}, plain).ok);
    EXPECT_FALSE(plain.widget_motion_all);
    // Zero can only be the default: --write-every=0 is refused by the WriteEveryZero case, so a
    // user cannot ask for it.
    EXPECT_EQ(plain.write_every, 0u);
    EXPECT_FALSE(plain.unknown_length);
    ASSERT_TRUE(parse({"--plugin=p.so", "--widget-motion=all", "--write-every=3", "--unknown-length", "src=" + world_},
                      asked)
                    .ok);
    EXPECT_TRUE(asked.widget_motion_all);
    EXPECT_EQ(asked.write_every, 3u);
    EXPECT_TRUE(asked.unknown_length);
    EXPECT_EQ(asked.attributes.size(), 1u) << "the plug-in is not told";
    HostOptions none;
    ASSERT_TRUE(parse({"--plugin=p.so", "--widget-motion=all", "--widget-motion=none", "src=" + world_}, none).ok);
    EXPECT_FALSE(none.widget_motion_all) << "the later one wins";
    const std::string help = tvx::host::usage_text();
    // The closing newline or space makes each name match whole, so a longer option that merely
    // starts the same way would not pass.
    for (const char* line : {"\n  --widget-motion=none|all\n", "\n  --write-every=N ", "\n  --unknown-length "})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

struct BadLine {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* label;
    std::vector<std::string> args;  // "WORLD" stands for the readable world file
    const char* message;            // part of the one-line message
};

// Joins the fixture, with its temporary directory and parse(), to one row of the table per test.
class HostOptionsBadLine : public HostOptionsTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(HostOptionsBadLine, IsRefusedWithAMessageNamingIt) {
    std::vector<std::string> args;
    for (const auto& a : GetParam().args) {
        // The path is known only once SetUp has run, so the static table cannot hold it. Anything
        // after WORLD in an argument is dropped, so it must come last: "src=WORLD" becomes "src="
        // plus the path.
        const auto at = a.find("WORLD");
        args.push_back(at == std::string::npos ? a : a.substr(0, at) + world_);
    }
    HostOptions o;
    const ParseResult r = parse(args, o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

// Rows other than NoPlugin carry a plug-in, and they name the world file unless src itself is the
// mistake, so the expected message belongs to one fault. Limits are tried just outside: 0 and
// 16385 for --chunk, 4097 for the height. Messages repeat the name as typed, hence "WIDTH". In
// EmptyName, attributes are counted from 1 without the options: src is 1 and "=x" is 2.
const BadLine kBadLines[] = {
    {"NoPlugin", {"src=WORLD"}, "--plugin=PATH is required"},
    {"WidthPercentage", {"--plugin=p", "src=WORLD", "width=50%"}, "attribute width: \"50%\""},
    {"WidthZero", {"--plugin=p", "src=WORLD", "width=0"}, "attribute width"},
    {"HeightTooLarge", {"--plugin=p", "src=WORLD", "height=4097"}, "attribute height"},
    {"HeightNegative", {"--plugin=p", "src=WORLD", "height=-5"}, "attribute height"},
    {"WidthWithoutValue", {"--plugin=p", "src=WORLD", "WIDTH"}, "attribute WIDTH: no value"},
    {"WidthWithSpaces", {"--plugin=p", "src=WORLD", "width= 40"}, "attribute width"},
    {"WidthHuge", {"--plugin=p", "src=WORLD", "width=99999999999999999999999"}, "attribute width"},
    {"SrcMissing", {"--plugin=p", "width=40"}, "attribute src is missing"},
    {"SrcEmpty", {"--plugin=p", "src="}, "attribute src: no file named"},
    {"SrcUnreadable", {"--plugin=p", "src=/nonexistent/w.zo"}, "attribute src: cannot read"},
    {"SrcDirectory", {"--plugin=p", "src=/tmp"}, "not a regular file"},
    {"EmptyName", {"--plugin=p", "src=WORLD", "=x"}, "attribute 2: empty name"},
    {"UnknownOption", {"--plugin=p", "src=WORLD", "--fast"}, "unknown option \"--fast\""},
    {"ChunkZero", {"--plugin=p", "src=WORLD", "--chunk=0"}, "option --chunk"},
    {"ChunkTooLarge", {"--plugin=p", "src=WORLD", "--chunk=16385"}, "option --chunk"},
    {"FramesNotANumber", {"--plugin=p", "src=WORLD", "--frames=ten"}, "option --frames"},
    {"DepthUnknown", {"--plugin=p", "src=WORLD", "--visual-depth=12"}, "option --visual-depth"},
    {"Depth32", {"--plugin=p", "src=WORLD", "--visual-depth=32"}, "option --visual-depth"},
    {"WindowSizeHalf", {"--plugin=p", "src=WORLD", "--window-size=10"}, "option --window-size"},
    {"FlagWithValue", {"--plugin=p", "src=WORLD", "--headless=yes"}, "option --headless"},
    {"MotionHintsWithValue", {"--plugin=p", "src=WORLD", "--motion-hints=1"}, "option --motion-hints: takes no value"},
    {"WidgetMotionUnknown", {"--plugin=p", "src=WORLD", "--widget-motion=button"},
     "option --widget-motion: must be none or all"},
    {"WidgetMotionWithoutValue", {"--plugin=p", "src=WORLD", "--widget-motion"},
     "option --widget-motion: must be none or all"},
    {"WriteEveryZero", {"--plugin=p", "src=WORLD", "--write-every=0"}, "option --write-every"},
    {"WriteEveryNotANumber", {"--plugin=p", "src=WORLD", "--write-every=slow"}, "option --write-every"},
    {"UnknownLengthWithValue", {"--plugin=p", "src=WORLD", "--unknown-length=1"},
     "option --unknown-length: takes no value"},
    {"MapWithoutFile", {"--plugin=p", "src=WORLD", "--map=http://a/b"}, "option --map"},
    {"MapUnreadable", {"--plugin=p", "src=WORLD", "--map=http://a/b=/nonexistent"}, "option --map: cannot read"},
    {"ScriptMissing", {"--plugin=p", "src=WORLD", "--script=/nonexistent/s"}, "option --script: cannot read"},
    // A directory opens for reading and reads as nothing: it must not pass for an empty script.
    {"ScriptDirectory", {"--plugin=p", "src=WORLD", "--script=/tmp"}, "option --script: cannot read \"/tmp\": not a regular file"},
    {"MapDirectory", {"--plugin=p", "src=WORLD", "--map=http://a/b=/tmp"}, "option --map: cannot read \"/tmp\": not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostOptionsBadLine, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostOptionsTest, MoreThanAThousandAttributesAreRefused) {
    std::vector<std::string> args = {"--plugin=p", "src=" + world_};
    // With src these make exactly 1000, the largest count accepted. The push after the first parse
    // makes 1001.
    for (int i = 0; i < 999; ++i) args.push_back("a" + std::to_string(i));
    HostOptions fits;
    EXPECT_TRUE(parse(args, fits).ok);
    args.push_back("one_too_many");
    HostOptions o;
    const ParseResult r = parse(args, o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("more than 1000 attributes"), std::string::npos) << r.error;
}

// The script has twelve lines; the comment and the blank one give no command, which leaves ten.
// They are written out of order on purpose: the resize at frame 0 must come first although it
// stands eighth.
TEST_F(HostOptionsTest, ScriptCommandsAreReadAndOrderedByFrame) {
    HostOptions o;
    const std::string s = script(
        "# comment\n"
        "at 5 press 1 10 20\n"
        "at 2 move 3 4\n"
        "at 2 move -3 4 13\n"
        "\n"
        "at 7 key Left shift\n"
        "at 7 keyup a\n"
        "at 0 resize 300 200\n"
        "at 9 stream file:///x\n"
        "at 9 print full\n"
        "at 10 shot out.png\n"
        "at 11 quit\n");
    const ParseResult r = parse({"--plugin=p", "src=" + world_, "--script=" + s}, o);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(o.script.size(), 10u);
    EXPECT_EQ(o.script[0].verb, ScriptVerb::Resize);
    EXPECT_EQ(o.script[0].x, 300);
    // Two commands share frame 2 and must keep their order in the file: the move to 3 4 comes
    // before the one to -3 4. Sorting by frame must therefore be stable.
    EXPECT_EQ(o.script[1].verb, ScriptVerb::MovePointer);
    EXPECT_EQ(o.script[1].buttons, 0u);
    EXPECT_EQ(o.script[2].x, -3);
    // HELD is a list of button digits, not a number: "13" means buttons 1 and 3. When it is left
    // out, as in the move before, the mask is 0.
    EXPECT_EQ(o.script[2].buttons, unsigned(Button1Mask | Button3Mask));
    EXPECT_EQ(o.script[3].verb, ScriptVerb::PressButton);
    EXPECT_EQ(o.script[3].button, 1);
    EXPECT_EQ(o.script[3].y, 20);
    EXPECT_EQ(o.script[4].verb, ScriptVerb::PressKey);
    EXPECT_EQ(o.script[4].keysym, 0xFF51u);  // XK_Left
    EXPECT_TRUE(o.script[4].shift);
    EXPECT_EQ(o.script[5].keysym, 0x61u);  // XK_a
    EXPECT_EQ(o.script[6].text, "file:///x");
    EXPECT_EQ(o.script[7].verb, ScriptVerb::PrintFull);
    EXPECT_EQ(o.script[8].text[0], '/');  // made absolute
    EXPECT_EQ(o.script[9].verb, ScriptVerb::Quit);
}

// The two ways of taking the window away take no arguments.
TEST_F(HostOptionsTest, WindowTakeAwaysAreReadAsCommandsOfTheirOwn) {
    std::vector<ScriptCommand> commands;
    // parse_script returns an error text or nothing, so no value means success. It sorts by
    // itself: frames 4, 3, 5 come back as 3, 4, 5.
    ASSERT_FALSE(tvx::host::parse_script("at 4 unset-wsinfo\nat 3 unset-window\nat 5 show\n", commands).has_value());
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].verb, ScriptVerb::UnsetWindow);
    EXPECT_EQ(commands[0].word, "unset-window");
    EXPECT_EQ(commands[1].verb, ScriptVerb::UnsetWsInfo);
    EXPECT_EQ(commands[1].frame, 4u);
    EXPECT_EQ(commands[2].verb, ScriptVerb::Show);
    for (const auto& [text, message] :
         {std::pair<const char*, const char*>{"at 1 unset-window now\n",
                                              "script line 1 \"at 1 unset-window now\": expected \"at FRAME unset-window\""},
          {"at 1 unset-wsinfo 0\n", "script line 1 \"at 1 unset-wsinfo 0\": expected \"at FRAME unset-wsinfo\""},
          {"at 1 unset\n", "script line 1 \"at 1 unset\": unknown command \"unset\""}}) {
        // The vector still holds the three commands of the good script, or whatever an earlier
        // round left.
        commands.clear();
        const auto error = tvx::host::parse_script(text, commands);
        ASSERT_TRUE(error.has_value()) << text;
        EXPECT_NE(error->find(message), std::string::npos) << *error;
    }
    const std::string help = tvx::host::usage_text();
    for (const char* form : {"\n    unset-window ", "\n    unset-wsinfo "})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

// A mistake names the line by number and text, and the form the command takes.
TEST_F(HostOptionsTest, ScriptMistakesNameTheirLineAndTheExpectedForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"at 1 jump\n", "script line 1 \"at 1 jump\": unknown command \"jump\""},
        {"\nat x quit\n", "script line 2 \"at x quit\": frame \"x\" is not a number"},
        {"at 1 press 6 0 0\n", "script line 1 \"at 1 press 6 0 0\": expected \"at FRAME press BUTTON X Y\""},
        {"# c\nat 1 press 1 0\n", "script line 2 \"at 1 press 1 0\": expected \"at FRAME press BUTTON X Y\""},
        {"at 1 release 1\n", "script line 1 \"at 1 release 1\": expected \"at FRAME release BUTTON X Y\""},
        {"at 1 move 1 2 9\n", "script line 1 \"at 1 move 1 2 9\": expected \"at FRAME move X Y [HELD]\""},
        {"at 1 key NoSuchKeyName\n", "script line 1 \"at 1 key NoSuchKeyName\": unknown key \"NoSuchKeyName\""},
        {"at 1 key a ctrl\n", "script line 1 \"at 1 key a ctrl\": expected \"at FRAME key KEYSYM [shift]\""},
        {"at 1 keyup\n", "script line 1 \"at 1 keyup\": expected \"at FRAME keyup KEYSYM [shift]\""},
        {"at 1 resize 0 10\n", "script line 1 \"at 1 resize 0 10\": expected \"at FRAME resize W H\""},
        {"at 1 print half\n", "script line 1 \"at 1 print half\": expected \"at FRAME print full|embed\""},
        {"at 1 stream\n", "script line 1 \"at 1 stream\": expected \"at FRAME stream URL\""},
        {"at 1\n", "script line 1 \"at 1\": expected \"at FRAME COMMAND\""},
        {"at 1 stream a b\n", "script line 1 \"at 1 stream a b\": expected \"at FRAME stream URL\""},
        {"at 1 shot a b\n", "script line 1 \"at 1 shot a b\": expected \"at FRAME shot FILE.png\""},
        {"at 1 quit now\n", "script line 1 \"at 1 quit now\": expected \"at FRAME quit\""},
        {"at 1 hide x\n", "script line 1 \"at 1 hide x\": expected \"at FRAME hide\""},
        {"quit\n", "script line 1 \"quit\": expected \"at FRAME COMMAND\""},
        {"at 1 move 99999 0\n", "script line 1 \"at 1 move 99999 0\": expected \"at FRAME move X Y [HELD]\""},
        {"at 1 jump\x01\n", "script line 1 \"at 1 jump?\": unknown command"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<ScriptCommand> commands;
        const auto error = tvx::host::parse_script(text, commands);
        // Must be fatal: the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(error.has_value()) << text;
        EXPECT_NE(error->find(message), std::string::npos) << *error;
    }
}

// --help gives the form of every command the script reads, and what a frame is.
TEST(HostOptionsHelp, GivesTheFormOfEveryScriptCommand) {
    const std::string help = tvx::host::usage_text();
    // Each form is looked up after a newline and four spaces, so a short word such as "show" or
    // "quit" must start its own entry in the list.
    for (const char* form : {"press BUTTON X Y", "release BUTTON X Y", "move X Y [HELD]", "key KEYSYM [shift]",
                             "keyup KEYSYM [shift]", "expose", "resize W H", "hide", "show", "stream URL",
                             "print full|embed", "destroy", "shot FILE.png", "quit"})
        EXPECT_NE(help.find(std::string("\n    ") + form), std::string::npos) << form;
    EXPECT_NE(help.find("\"at FRAME COMMAND\""), std::string::npos);
    EXPECT_NE(help.find("FRAMES: a frame is one tick of the plug-in's timer while it has the window"), std::string::npos);
    EXPECT_NE(help.find("6 --frames reached but no world shown"), std::string::npos);
    EXPECT_NE(help.find("130 and 143"), std::string::npos);
}

// Hostile command lines and scripts: random bytes around the words the readers look for. Each
// gives an answer, never a crash (the sanitizer build checks the memory accesses).
TEST_F(HostOptionsTest, RandomInputIsAnsweredWithoutACrash) {
    // The script words end in a space and "\n" is among them, so pieces joined at random can form
    // whole commands and lines, and reach further than pure noise would.
    const char* words[] = {"--plugin=", "src=", "width=", "height=", "--window-size=", "--map=", "=", ",", "%",
                           "--chunk=", "at ", "press ", "move ", "key ", "resize ", "\n", "-", "4096", "99999"};
    // The seed is fixed, so a failing round comes back on each run.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // A linear congruential step; the unsigned arithmetic wraps by definition. The low bits of
        // such a generator repeat quickly, the lowest simply alternating, so the shift drops eight
        // of them before callers take a small remainder.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> args;
        std::string text;
        // Zero to five arguments; with none, the parser sees only the program name.
        const int n = int(next() % 6);
        for (int i = 0; i < n; ++i) {
            std::string a;
            for (int k = int(next() % 4); k > 0; --k) {
                if (next() % 2 == 0)
                    a += words[next() % (sizeof words / sizeof *words)];
                else
                    a += char(next() % 256);
            }
            // A random byte may be zero. The argument then ends there for the command line, which
            // gets C strings, while the script text keeps the bytes after it.
            args.push_back(a);
            text += a + " ";
        }
        HostOptions o;
        const ParseResult r = parse(args, o);
        // Either outcome is fine, but a refusal must say why.
        EXPECT_TRUE(r.ok || !r.error.empty());
        std::vector<ScriptCommand> commands;
        (void)tvx::host::parse_script(text, commands);
    }
}

TEST(HostOptionsDecimal, AcceptsDigitsWithinTheRangeOnly) {
    // Both ends of the range belong to it: 4096 is accepted here, 4097 is refused below. Leading
    // zeros do not matter and do not mean octal.
    EXPECT_EQ(tvx::host::parse_decimal("4096", 1, 4096), 4096u);
    EXPECT_EQ(tvx::host::parse_decimal("0001", 1, 4096), 1u);
    // Signs, spaces, hexadecimal and exponents are refused, not read up to the first odd
    // character. 18446744073709551616 is 2 to the 64th, one more than 64 bits hold, so it checks
    // overflow; 12345678901234567890 still fits in 64 bits unsigned and fails on the range.
    for (const char* bad : {"", "0", "4097", "+1", "1 ", "0x10", "1e3", "18446744073709551616", "12345678901234567890"})
        EXPECT_FALSE(tvx::host::parse_decimal(bad, 1, 4096).has_value()) << bad;
}

}  // namespace
