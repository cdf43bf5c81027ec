// The embed parameters, the version-1 settings they give, and the page's scripts.
#include "plugin/browser/NSPluginInstance.h"

#include "interact/values/NumberText.h"
#include "plugin/player/Browser.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/browser/Strings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the page's name and value pairs into a parameter record, then hands that record to the
// player and runs the page's scripts from it. ReadParams raises each name to upper case and passes
// it to ReadParam, which picks a converter such as this one; a value that fails to convert leaves
// its field as it was, and here any nonzero number means true. ParseV1Settings copies the record
// into the player's browse info, so the parameters must be read and a player must exist before it.
// The load and message signals go through RunScript.
bool read_flag(const char* value, bool& out) {
    int32_t n = 0;
    if (!DecStrToLong(value, n)) return false;
    out = n != 0;
    return true;
}

// A colour in plain hexadecimal; success also marks it given. "#RRGGBB" reads as 0, since the
// conversion stops at the "#".
void read_colour(const char* value, uint32_t& colour, bool& given) {
    // The flag tells a page's black, "0", from no background colour at all, since the number is 0
    // in both cases.
    if (HexStrToULong(value, colour)) given = true;
}

// One number of the "%f,%f,%f" form, as the C library's scanner reads it in the C locale;
// answers where it stopped, or null when no finite number starts there.
const char* read_axis_number(const char* p, float& out) {
    char* end = nullptr;
    // The fixed locale matters because the comma separates the numbers: where the comma is the
    // decimal mark, "1,0,0" would give "1,0" as its first number.
    const float v = strtof_l(p, &end, tvx::interact::c_numeric_locale());
    // The scanner also accepts "inf" and "nan", and turns an overflow such as "1e99" into
    // infinity, so a finite result has to be checked apart from whether anything was read.
    if (end == p || !std::isfinite(v)) return nullptr;
    out = v;
    return end;
}

// "X", "Y" or "Z" in any case set one component; otherwise three finite numbers set all three.
void read_axis(const char* value, float (&axis)[3]) {
    // A letter sets its own component and leaves the others, so "X" followed by a second parameter
    // "Z" gives (1, 0, 1). Another single character, such as "2", falls through and fails below
    // for want of a comma.
    if (value[0] != '\0' && value[1] == '\0') {
        const char c = value[0];
        if (c == 'x' || c == 'X') return void(axis[0] = 1.0f);
        if (c == 'y' || c == 'Y') return void(axis[1] = 1.0f);
        if (c == 'z' || c == 'Z') return void(axis[2] = 1.0f);
    }
    // Collected apart so that a text that breaks off, such as "1,2", leaves the axis untouched.
    // Text after the third number is ignored.
    float v[3];
    const char* p = value;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != ',') return;
            ++p;
        }
        p = read_axis_number(p, v[i]);
        if (!p) return;
    }
    axis[0] = v[0];
    axis[1] = v[1];
    axis[2] = v[2];
}

}  // namespace

CNSPluginInstance::CNSPluginInstance(NPP_t* instance, uint16_t, const char* temppath, const char* javapath,
                                     const char* osname, const char* browsername, const char* shortversion)
    : TvxPPluginInstance(temppath, javapath, osname, browsername, shortversion), npp_(instance) {}

void CNSPluginInstance::ReadParams(int16_t count, const char* const* names, const char* const* values) {
    if (!names || !values || count <= 0) return;
    char upper[tvx::plugin::kMaxParamNameLength + 1];
    for (int16_t i = 0; i < count; ++i) {
        if (!names[i]) continue;
        // The table in ReadParam is matched by exact case, so the name must be raised first. A
        // missing value is still passed on, as ReadParam accepts null there.
        StrNCpyToUpper(upper, names[i], sizeof upper);
        ReadParam(upper, values[i]);
    }
}

bool CNSPluginInstance::ReadParam(const char* name, const char* value) {
    // A new parameter needs an enumerator here, a row in the table and a case in the switch. Two
    // names may share one enumerator, as COLOR and BGCOLOR do; whichever converts last then wins.
    enum class Param {
        RVersion, Colour, Axis, Speed, Resize, Link, Target, InitRotX, InitRotY, InitRotZ, PbColour, DisablePb,
        AntiAliasing, AntiAliasingDelay, DisableHw, FrameSkip, ViewFinished, OnLoadAborted, OnSceneLoaded,
        OnLoadFinished, OnSendMessage,
    };
    static constexpr struct {
        const char* name;
        Param param;
    } kParams[] = {
        {"RVERSION", Param::RVersion},
        {"COLOR", Param::Colour},
        {"BGCOLOR", Param::Colour},
        {"AXIS", Param::Axis},
        {"SPEED", Param::Speed},
        {"RESIZE", Param::Resize},
        {"LINK", Param::Link},
        {"TARGET", Param::Target},
        {"INITROTX", Param::InitRotX},
        {"INITROTY", Param::InitRotY},
        {"INITROTZ", Param::InitRotZ},
        {"PBCOLOR", Param::PbColour},
        {"DISABLEPB", Param::DisablePb},
        {"ANTIALIASING", Param::AntiAliasing},
        {"ANTIALIASINGDELAY", Param::AntiAliasingDelay},
        {"DISABLEHW", Param::DisableHw},
        {"FRAMESKIP", Param::FrameSkip},
        {"VIEWFINISHED", Param::ViewFinished},
        {"ONLOADABORTED", Param::OnLoadAborted},
        {"ONSCENELOADED", Param::OnSceneLoaded},
        {"ONLOADFINISHED", Param::OnLoadFinished},
        {"ONSENDMESSAGE", Param::OnSendMessage},
    };
    if (!name) return false;
    const auto* entry = std::find_if(std::begin(kParams), std::end(kParams),
                                     [&](const auto& e) { return std::strcmp(e.name, name) == 0; });
    if (entry == std::end(kParams)) return false;
    // A parameter written without a value keeps its default.
    if (!value) return true;

    NSEmbedParams& p = params_;
    switch (entry->param) {
    case Param::RVersion: DecStrToULong(value, p.rversion); break;
    case Param::Colour: read_colour(value, p.color, p.colorgiven); break;
    case Param::Axis: read_axis(value, p.axis); break;
    case Param::Speed: DecStrToFloat(value, p.speed); break;
    case Param::Resize: DecStrToFloat(value, p.resize); break;
    case Param::Link: p.link = tvx::copy_text(value); break;
    case Param::Target: p.target = tvx::copy_text(value); break;
    case Param::InitRotX: DecStrToFloat(value, p.initrot[0]); break;
    case Param::InitRotY: DecStrToFloat(value, p.initrot[1]); break;
    case Param::InitRotZ: DecStrToFloat(value, p.initrot[2]); break;
    case Param::PbColour: read_colour(value, p.pbcolor, p.pbcolorgiven); break;
    case Param::DisablePb: read_flag(value, p.disablepb); break;
    case Param::AntiAliasing: {
        // Read into a local first, so that a number out of range, such as 3, leaves the earlier
        // mode standing instead of overwriting it.
        int32_t mode = 0;
        if (DecStrToLong(value, mode) && mode >= 0 && mode <= 2) p.antialiasing = mode;
        break;
    }
    case Param::AntiAliasingDelay: {
        double delay = 0.0;
        // A negative delay is raised to 0 rather than refused: "-20" gives 0, while text that is
        // no number keeps the earlier delay.
        if (DecStrToDouble(value, delay)) p.antialiasingdelay = delay < 0.0 ? 0.0 : delay;
        break;
    }
    case Param::DisableHw: read_flag(value, p.disablehw); break;
    case Param::FrameSkip: read_flag(value, p.frameskip); break;
    case Param::ViewFinished: read_flag(value, p.viewfinished); break;
    case Param::OnLoadAborted: p.onloadaborted = tvx::copy_text(value); break;
    case Param::OnSceneLoaded: p.onsceneloaded = tvx::copy_text(value); break;
    case Param::OnLoadFinished: p.onloadfinished = tvx::copy_text(value); break;
    case Param::OnSendMessage: p.onsendmessage = tvx::copy_text(value); break;
    }
    return true;
}

void CNSPluginInstance::ParseV1Settings() {
    TvxPBrowser* player = GetBrowser();
    if (!player) return;
    SWRawBrowseInfo& b = *player->GetBrowseInfo();
    const NSEmbedParams& p = params_;
    b.version = int32_t(p.rversion);
    // Without a colour from the page, the browse info keeps its own background and flag.
    if (p.colorgiven) {
        b.backgroundcolorset = true;
        b.backgroundcolor = p.color;
    }
    for (int i = 0; i < 3; ++i) b.spinaxis[i] = p.axis[i];
    // The page gives thousandths: a speed of 250 becomes 0.25.
    b.spinspeed = p.speed / 1000.0f;
    b.resizefactor = p.resize;
    if (p.link) b.setlink(p.link.get());
    if (p.target) b.setlinktarget(p.target.get());
    // Degrees become turns, the unit the matrices below take: 90 gives 0.25.
    for (int i = 0; i < 3; ++i) b.initialrotation[i] = p.initrot[i] / 360.0f;
    // Rz · (Ry · (Rx · M)), the angles in turns.
    const CTvx_Matrix rx(CTvx_Vector(1.0f, 0.0f, 0.0f), b.initialrotation[0]);
    const CTvx_Matrix ry(CTvx_Vector(0.0f, 1.0f, 0.0f), b.initialrotation[1]);
    const CTvx_Matrix rz(CTvx_Vector(0.0f, 0.0f, 1.0f), b.initialrotation[2]);
    // The product starts from the matrix already in the browse info, so a second call on the same
    // record would turn it once more.
    b.initialrotationmatrix = rz * (ry * (rx * b.initialrotationmatrix));
    player->ResetRotation();
}

void CNSPluginInstance::RunScript(const char* script) {
    TvxPBrowser* player = GetBrowser();
    // A page that names no script has a null text here, which makes the signal do nothing.
    if (!script || !player) return;
    try {
        // Only the program's own exceptions stop here; any other kind, such as a failed
        // allocation, passes up to the caller.
        player->ExecuteJavaScript(script);
    } catch (const TarvexException& e) {
        if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
    }
}

void CNSPluginInstance::SceneLoaded() { RunScript(params_.onsceneloaded.get()); }

void CNSPluginInstance::LoadFinished() {
    // The script runs before the player is looked up below, so the mode goes to the player and
    // world that exist once the script is done, and to none if they are gone.
    RunScript(params_.onloadfinished.get());
    // While loading 0 was applied as 1; the finished world takes the mode as given.
    if (TvxPBrowser* player = GetBrowser(); player && player->GetWorld())
        player->GetWorld()->windows().SetAntiAliasing(int16_t(params_.antialiasing));
}

void CNSPluginInstance::LoadAborted() { RunScript(params_.onloadaborted.get()); }

void CNSPluginInstance::SendMessageToHost(const char* text) {
    // Stored before the script starts, so that a script asking for the last message finds this one
    // and not the one before.
    SetLastMessage(text);
    RunScript(params_.onsendmessage.get());
}
