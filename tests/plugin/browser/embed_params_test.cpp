// The embed parameters: each name's conversion and default, the guards on missing arrays, names
// and values, the version-1 settings they give the player's browse state, and the four scripts.
#include "plugin/browser/NSPluginInstance.h"
#include "support/plugin/PlayerPage.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

using Log = std::vector<std::string>;

// The pairs of a tag; a value of nullopt is a parameter without a value.
struct Pair {
    std::string name;
    // Tells a missing value from an empty one: read() turns nullopt into a null pointer and ""
    // into a pointer to an empty string.
    std::optional<std::string> value;
};

void read(CNSPluginInstance& instance, const std::vector<Pair>& pairs) {
    // The arrays point into the strings of pairs. For a braced argument those end with the calling
    // statement, so whatever the instance keeps must be its own copy.
    std::vector<const char*> names, values;
    for (const Pair& p : pairs) {
        names.push_back(p.name.c_str());
        values.push_back(p.value ? p.value->c_str() : nullptr);
    }
    instance.ReadParams(int16_t(pairs.size()), names.data(), values.data());
}

// ---- numbers and flags ----

struct NumberCase {
    const char* label;
    std::vector<Pair> pairs;
    // Reads one field as a double, so that a single test body serves integers, floats and flags
    // alike.
    std::function<double(const NSEmbedParams&)> field;
    double expected;
};
// The test framework finds this by the argument's type, so it must stay in the same namespace as
// NumberCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.label; }

class EmbedNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EmbedNumber, ConvertsOrKeepsTheDefault) {
    const NumberCase& c = GetParam();
    RecordingInstance instance;
    read(instance, c.pairs);
    // Compared exactly: the expected values, 2.5 among them, have no rounding in float or double.
    EXPECT_EQ(c.field(instance.GetParams()), c.expected);
}

// These readers name the field under test in the table below. Flags come out as 0 or 1, which is
// why DISABLEPB="7" expects 1.
const auto kVersion = [](const NSEmbedParams& p) { return double(p.rversion); };
const auto kSpeed = [](const NSEmbedParams& p) { return double(p.speed); };
const auto kResize = [](const NSEmbedParams& p) { return double(p.resize); };
const auto kInitY = [](const NSEmbedParams& p) { return double(p.initrot[1]); };
const auto kAa = [](const NSEmbedParams& p) { return double(p.antialiasing); };
const auto kDelay = [](const NSEmbedParams& p) { return p.antialiasingdelay; };
const auto kFrameSkip = [](const NSEmbedParams& p) { return double(p.frameskip); };
const auto kDisablePb = [](const NSEmbedParams& p) { return double(p.disablepb); };
const auto kDisableHw = [](const NSEmbedParams& p) { return double(p.disablehw); };
const auto kViewFinished = [](const NSEmbedParams& p) { return double(p.viewfinished); };

// Bad values are handled in three ways. Some keep the default: 4294967296 is 2^32, one more than
// 32 bits hold, 1e39 is beyond the largest float of about 3.4e38, and antialiasing takes only 0 to
// 2. A negative delay is raised to 0 and does not fall back to 500. Text for FRAMESKIP is read as
// 0, although its default is 1. The two padded names are neither trimmed nor cut down to SPEED, so
// the speed stays 0.
INSTANTIATE_TEST_SUITE_P(
    Params, EmbedNumber,
    ::testing::Values(
        NumberCase{"VersionDecimal", {{"RVERSION", "3"}}, kVersion, 3},
        NumberCase{"VersionNotANumberIsZero", {{"RVERSION", "abc"}}, kVersion, 0},
        NumberCase{"VersionBeyond32BitsKeepsDefault", {{"RVERSION", "4294967296"}}, kVersion, 0},
        NumberCase{"SpeedAnyCaseName", {{"speed", "500"}}, kSpeed, 500},
        NumberCase{"ResizeFraction", {{"RESIZE", "2.5"}}, kResize, 2.5},
        NumberCase{"ResizeDefault", {}, kResize, 1},
        NumberCase{"ResizeNotANumberKeepsDefault", {{"RESIZE", "nan"}}, kResize, 1},
        NumberCase{"ResizeInfiniteKeepsDefault", {{"RESIZE", "inf"}}, kResize, 1},
        NumberCase{"ResizeBeyondFloatKeepsDefault", {{"RESIZE", "1e39"}}, kResize, 1},
        NumberCase{"ResizeWithoutValueKeepsDefault", {{"RESIZE", std::nullopt}}, kResize, 1},
        NumberCase{"InitialRotation", {{"InitRotY", "-90"}}, kInitY, -90},
        NumberCase{"AntiAliasingDefault", {}, kAa, 1},
        NumberCase{"AntiAliasingZero", {{"ANTIALIASING", "0"}}, kAa, 0},
        NumberCase{"AntiAliasingTwo", {{"ANTIALIASING", "2"}}, kAa, 2},
        NumberCase{"AntiAliasingThreeKeepsDefault", {{"ANTIALIASING", "3"}}, kAa, 1},
        NumberCase{"AntiAliasingNegativeKeepsDefault", {{"ANTIALIASING", "-1"}}, kAa, 1},
        NumberCase{"DelayDefault", {}, kDelay, 500},
        NumberCase{"DelayNegativeIsZero", {{"ANTIALIASINGDELAY", "-5"}}, kDelay, 0},
        NumberCase{"Delay", {{"ANTIALIASINGDELAY", "250"}}, kDelay, 250},
        NumberCase{"FrameSkipDefault", {}, kFrameSkip, 1},
        NumberCase{"FrameSkipZero", {{"FRAMESKIP", "0"}}, kFrameSkip, 0},
        NumberCase{"FrameSkipTextIsZero", {{"FRAMESKIP", "abc"}}, kFrameSkip, 0},
        NumberCase{"DisablePbNonZero", {{"DISABLEPB", "7"}}, kDisablePb, 1},
        NumberCase{"DisableHw", {{"DISABLEHW", "1"}}, kDisableHw, 1},
        NumberCase{"ViewFinished", {{"VIEWFINISHED", "-1"}}, kViewFinished, 1},
        NumberCase{"LongNameMatchesNothing", {{std::string(100, ' ') + "SPEED", "5"}, {"SPEED" + std::string(96, ' ') + "X", "6"}}, kSpeed, 0},
        NumberCase{"LaterPairWins", {{"SPEED", "1"}, {"SPEED", "2"}}, kSpeed, 2}),
    NameByLabel());

// ---- colours ----

TEST(EmbedColour, PlainHexadecimalWithAGivenFlag) {
    const struct {
        const char* label;
        std::vector<Pair> pairs;
        uint32_t colour;
        // Needed because 0 alone is ambiguous. "#FF8000" has no hexadecimal digit at its start, so
        // it reads as 0 with the flag set, while a tag without a colour leaves 0 with the flag
        // clear. "123456789" has nine digits, more than 32 bits hold, and counts as not given.
        bool given;
        uint32_t pbcolour;
        bool pbgiven;
    } cases[] = {
        {"defaults", {}, 0, false, 0xFFFFFF, false},
        {"colour", {{"COLOR", "FF8000"}}, 0xFF8000, true, 0xFFFFFF, false},
        {"hash form reads as black", {{"BGCOLOR", "#FF8000"}}, 0, true, 0xFFFFFF, false},
        {"the later of the two names wins", {{"BGCOLOR", "102030"}, {"COLOR", "0x405060"}}, 0x405060, true, 0xFFFFFF, false},
        {"too wide keeps the default", {{"COLOR", "123456789"}}, 0, false, 0xFFFFFF, false},
        {"no value", {{"COLOR", std::nullopt}}, 0, false, 0xFFFFFF, false},
        {"progress bar", {{"PBCOLOR", "00ff00"}}, 0, false, 0x00FF00, true},
    };
    for (const auto& c : cases) {
        // A fresh instance for each case, since colours and flags stay set once they are read.
        RecordingInstance instance;
        read(instance, c.pairs);
        EXPECT_EQ(instance.GetParams().color, c.colour) << c.label;
        EXPECT_EQ(instance.GetParams().colorgiven, c.given) << c.label;
        EXPECT_EQ(instance.GetParams().pbcolor, c.pbcolour) << c.label;
        EXPECT_EQ(instance.GetParams().pbcolorgiven, c.pbgiven) << c.label;
    }
}

// ---- the spin axis ----

TEST(EmbedAxis, ALetterSetsOneComponentAndThreeFiniteNumbersSetAll) {
    // A letter of either case sets its own component to 1 and leaves the other two: "x" then "Z"
    // gives 1,0,1, and "x" after "1,2,3" changes nothing because x is already 1.
    const struct {
        const char* label;
        std::vector<Pair> pairs;
        // Three numbers are taken together or not at all: "1,1,1e39" leaves 0,0,0 and not 1,1,0.
        // Blanks may come before a number, but a comma must follow it directly, so "1 ,2,3" is
        // refused.
        float axis[3];
    } cases[] = {
        {"y", {{"AXIS", "y"}}, {0, 1, 0}},
        {"Z", {{"AXIS", "Z"}}, {0, 0, 1}},
        {"letters add up", {{"AXIS", "x"}, {"AXIS", "Z"}}, {1, 0, 1}},
        {"three numbers", {{"AXIS", "1,-2.5,3"}}, {1, -2.5f, 3}},
        {"blanks before a number", {{"AXIS", " 1, 2,\t3"}}, {1, 2, 3}},
        {"a letter then numbers", {{"AXIS", "1,2,3"}, {"AXIS", "x"}}, {1, 2, 3}},
        {"two numbers", {{"AXIS", "1,2"}}, {0, 0, 0}},
        {"a blank before a comma", {{"AXIS", "1 ,2,3"}}, {0, 0, 0}},
        {"not a number", {{"AXIS", "nan,1,1"}}, {0, 0, 0}},
        {"infinite", {{"AXIS", "1,inf,1"}}, {0, 0, 0}},
        {"beyond float", {{"AXIS", "1,1,1e39"}}, {0, 0, 0}},
        {"a word", {{"AXIS", "xy"}}, {0, 0, 0}},
        {"empty", {{"AXIS", ""}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        RecordingInstance instance;
        read(instance, c.pairs);
        const float* a = instance.GetParams().axis;
        // Compared as vectors, so that a failure prints all three components.
        EXPECT_EQ(std::vector<float>(a, a + 3), std::vector<float>(c.axis, c.axis + 3)) << c.label;
    }
}

// ---- texts and guards ----

TEST(EmbedParams, TextsAreCopied) {
    RecordingInstance instance;
    std::string link = "http://host/a.html";
    read(instance, {{"LINK", link}, {"TARGET", "_blank"}, {"ONLOADABORTED", "a()"}, {"ONSCENELOADED", "s()"},
                    {"ONLOADFINISHED", "f()"}, {"ONSENDMESSAGE", "m()"}});
    // The pairs ended with the statement above and the source string changes here, so the texts
    // checked below can only be the instance's own copies.
    link.assign("changed");
    const NSEmbedParams& p = instance.GetParams();
    EXPECT_STREQ(p.link.get(), "http://host/a.html");
    EXPECT_STREQ(p.target.get(), "_blank");
    EXPECT_STREQ(p.onloadaborted.get(), "a()");
    EXPECT_STREQ(p.onsceneloaded.get(), "s()");
    EXPECT_STREQ(p.onloadfinished.get(), "f()");
    EXPECT_STREQ(p.onsendmessage.get(), "m()");
}

TEST(EmbedParams, MissingArraysNamesAndCountsReadNothing) {
    // The null name in the middle is skipped and does not end the reading: RESIZE after it must
    // still be read.
    const char* names[] = {"SPEED", nullptr, "RESIZE"};
    const char* values[] = {"5", "6", "2"};
    {
        // None of the four calls may read anything, so one instance serves them all. A SPEED read
        // by any of them would show as 5.
        RecordingInstance instance;
        instance.ReadParams(3, nullptr, values);
        instance.ReadParams(3, names, nullptr);
        instance.ReadParams(0, names, values);
        instance.ReadParams(-1, names, values);
        EXPECT_EQ(instance.GetParams().speed, 0.0f);
    }
    // A new instance, so that its values can come only from the one complete call.
    RecordingInstance instance;
    instance.ReadParams(3, names, values);
    EXPECT_EQ(instance.GetParams().speed, 5.0f);
    EXPECT_EQ(instance.GetParams().resize, 2.0f);
}

TEST(EmbedParams, ReadParamAnswersWhetherTheNameIsKnown) {
    RecordingInstance instance;
    for (const char* known : {"RVERSION", "COLOR", "BGCOLOR", "AXIS", "SPEED", "RESIZE", "LINK", "TARGET", "INITROTX",
                              "INITROTY", "INITROTZ", "PBCOLOR", "DISABLEPB", "ANTIALIASING", "ANTIALIASINGDELAY",
                              "DISABLEHW", "FRAMESKIP", "VIEWFINISHED", "ONLOADABORTED", "ONSCENELOADED",
                              "ONLOADFINISHED", "ONSENDMESSAGE"}) {
        // "zz" is neither a number nor a colour and null is no value at all, yet both answer true:
        // the answer is about the name, not about whether the value could be used.
        EXPECT_TRUE(instance.ReadParam(known, "zz")) << known;
        EXPECT_TRUE(instance.ReadParam(known, nullptr)) << known;
    }
    // Here the name must be in capitals. ReadParams takes "speed" as well, as the SpeedAnyCaseName
    // case shows, so the case of a name is settled before this call.
    EXPECT_FALSE(instance.ReadParam("speed", "1"));
    EXPECT_FALSE(instance.ReadParam("SRC", "w.zo"));
    EXPECT_FALSE(instance.ReadParam(nullptr, "1"));
}

// ---- version-1 settings ----

TEST(EmbedVersion1, SettingsFillTheBrowseState) {
    PlayerPage page;
    // Read before EnableVersion1, which is the step that carries the settings into the browse
    // state.
    read(page.instance, {{"RVERSION", "2"}, {"COLOR", "102030"}, {"AXIS", "0,0,2"}, {"SPEED", "90"},
                         {"RESIZE", "2"}, {"LINK", "http://host/"}, {"TARGET", "_top"}, {"INITROTX", "90"},
                         {"INITROTZ", "90"}});
    page.player().EnableVersion1();
    const SWRawBrowseInfo& b = *page.player().GetBrowseInfo();
    EXPECT_EQ(b.version, 2);
    EXPECT_TRUE(b.backgroundcolorset);
    EXPECT_EQ(b.backgroundcolor, 0x102030u);
    // The axis is kept at the length given, 2; only rotationaxis below has length 1.
    EXPECT_EQ(std::vector<float>(b.spinaxis, b.spinaxis + 3), (std::vector<float>{0, 0, 2}));
    // The speed is divided by 1000: 90 becomes 0.09.
    EXPECT_FLOAT_EQ(b.spinspeed, 0.09f);
    EXPECT_EQ(b.resizefactor, 2.0f);
    EXPECT_STREQ(b.getlink(), "http://host/");
    EXPECT_STREQ(b.getlinktarget(), "_top");
    // Angles are given in degrees and kept as parts of a turn: 90 / 360 = 0.25.
    EXPECT_EQ(std::vector<float>(b.initialrotation, b.initialrotation + 3), (std::vector<float>{0.25f, 0, 0.25f}));
    // A quarter turn about x, then one about z: the order shows in where the axes end up. Rx
    // takes y to ±z and leaves x; Rz then takes x to ±y. So x ends on the y axis and y on the
    // z axis, whatever the sense of each turn; the other order would put y on the x axis.
    const CTvx_Matrix& m = b.initialrotationmatrix;
    // Column c holds the place where axis c ends up, its elements taken by row.
    auto column = [&](int c) { return std::vector<float>{m(0, c), m(1, c), m(2, c)}; };
    // True when v lies along the given axis in either direction: that element must be 1 or -1 and
    // the others 0, within 1e-6 for the rounding of sine and cosine.
    auto on_axis = [](const std::vector<float>& v, int axis) {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(std::fabs(v[i]) - (i == axis ? 1.0f : 0.0f)) > 1e-6f) return false;
        return true;
    };
    EXPECT_TRUE(on_axis(column(0), 1));
    EXPECT_TRUE(on_axis(column(1), 2));
    // The z axis follows from the same two turns: the first takes z to the y axis, and the second
    // takes y to the x axis.
    EXPECT_TRUE(on_axis(column(2), 0));
    // The rotation starts over from these.
    EXPECT_EQ(b.scalefactor, 1.5f);
    EXPECT_FLOAT_EQ(b.rotationaxis.z, 1.0f);
    EXPECT_FLOAT_EQ(b.rotationspeed, 0.09f);
    // All sixteen elements are compared, so the running rotation begins exactly at the initial
    // one.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(b.rotationmatrix(r, c), m(r, c));
}

TEST(EmbedVersion1, NoColourNoLinkKeepTheBrowseState) {
    PlayerPage page;
    // No parameters were read, so this applies the defaults alone.
    page.player().EnableVersion1();
    const SWRawBrowseInfo& b = *page.player().GetBrowseInfo();
    EXPECT_FALSE(b.backgroundcolorset);
    // An absent link stays null and does not become an empty text.
    EXPECT_EQ(b.getlink(), nullptr);
    EXPECT_EQ(b.getlinktarget(), nullptr);
    EXPECT_EQ(b.scalefactor, 0.75f);
    // The default axis is 0,0,0 and has no direction. It must stay zero: a division by its length
    // would give values that equal nothing, and this comparison would fail.
    EXPECT_EQ(b.rotationaxis.x, 0.0f);
    EXPECT_EQ(b.rotationaxis.z, 0.0f);
}

// ---- scripts ----

TEST(EmbedScripts, RunThroughTheEngineWhenGiven) {
    PlayerPage page;
    // No script has been read yet, so these four calls must leave the engine's log empty.
    page.instance.SceneLoaded();
    page.instance.LoadFinished();
    page.instance.LoadAborted();
    page.instance.SendMessageToHost("m");
    EXPECT_TRUE(page.engine().log.empty());
    read(page.instance, {{"ONSCENELOADED", "s()"}, {"ONLOADFINISHED", "f()"}, {"ONLOADABORTED", "a()"},
                         {"ONSENDMESSAGE", "m()"}});
    page.instance.SceneLoaded();
    page.instance.LoadFinished();
    page.instance.LoadAborted();
    page.instance.SendMessageToHost("hello");
    // Scripts need no start: they go to Java in every state.
    EXPECT_EQ(page.engine().log, (Log{"script s()", "script f()", "script a()", "script m()"}));
    // The engine is given only the script's text; the message is kept by the instance and fetched
    // from there.
    EXPECT_STREQ(page.instance.GetLastMessage(), "hello");
}

TEST(EmbedScripts, LoadFinishedAppliesTheAntiAliasingModeAsGiven) {
    const struct {
        const char* value;
        int16_t mode;
    } cases[] = {{"0", 0}, {"2", 2}, {"3", 1}};
    for (const auto& c : cases) {
        PlayerPage page;
        read(page.instance, {{"ANTIALIASING", c.value}});
        // 7 is none of the expected modes, so finding it afterwards would mean that LoadFinished
        // had set nothing.
        page.world().windows().SetAntiAliasing(7);
        // Sets the mode with no finish script given. "3" was refused when read, so the default of
        // 1 is what gets applied.
        page.instance.LoadFinished();
        EXPECT_EQ(page.world().windows().GetAntiAliasing(), c.mode) << c.value;
    }
}

TEST(EmbedScripts, AProgramFailureIsShownOthersPassOn) {
    PlayerPage page;
    read(page.instance, {{"ONSENDMESSAGE", "m()"}, {"ONLOADABORTED", "a()"}});
    // The program's own kind of exception is caught around the script and shown in a dialog, one
    // for each of the two calls below.
    page.engine().script_throws = Throw::kTarvex;
    page.instance.SendMessageToHost("kept");
    page.instance.LoadAborted();
    EXPECT_EQ(page.presented(), (Log{"PresentErrorDialog(exception)", "PresentErrorDialog(exception)"}));
    // The message outlives the failure of its script, so it can still be fetched.
    EXPECT_STREQ(page.instance.GetLastMessage(), "kept");
    page.engine().script_throws = Throw::kStd;
    // An exception of another kind is not turned into a dialog: it leaves LoadAborted and reaches
    // the caller.
    EXPECT_THROW(page.instance.LoadAborted(), std::runtime_error);
}

TEST(EmbedParams, ASubWorldLoadsOnlyInItsStreamMode) {
    RecordingInstance instance;
    // The comma expression sets the mode first and then asks; its own parentheses keep the macro
    // from seeing two arguments. NSStreamSubWorldRequested is among the modes that answer false: a
    // sub-world asked for is not yet one that is loading.
    for (const int32_t mode : {NSStreamNone, NSStreamReplaceWorld, NSStreamSubWorldRequested})
        EXPECT_FALSE((instance.SetStreamMode(mode), instance.LoadingSubWorld())) << mode;
    instance.SetStreamMode(NSStreamSubWorld);
    EXPECT_TRUE(instance.LoadingSubWorld());
}

}  // namespace
