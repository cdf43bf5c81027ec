// The embed parameters, the version-1 settings they give, and the page's scripts.
#include "plugin/NSPluginInstance.h"

#include "interact/NumberText.h"
#include "plugin/Browser.h"
#include "plugin/ErrorManager.h"
#include "plugin/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/Strings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Answers whether a number was read; when none was, `out` keeps its value. Any number but 0 counts
// as true, so "2" and "-1" both switch the flag on.
bool read_flag(const char* value, bool& out) {
    int32_t n = 0;
    if (!DecStrToLong(value, n)) return false;
    out = n != 0;
    return true;
}

// A colour in plain hexadecimal; success also marks it given. "#RRGGBB" reads as 0, since the
// conversion stops at the "#".
void read_colour(const char* value, uint32_t& colour, bool& given) {
    // The mark is only ever raised here: a later value that fails to convert does not take back an
    // earlier one.
    if (HexStrToULong(value, colour)) given = true;
}

// One number of the "%f,%f,%f" form, as the C library's scanner reads it in the C locale;
// answers where it stopped, or null when no finite number starts there.
const char* read_axis_number(const char* p, float& out) {
    // The conversion skips leading white space, so "0, 1, 0" is accepted, while "0 ,1,0" is
    // refused at the space where the caller expects a comma. The finite check turns away "nan",
    // "inf" and numbers too large for a float.
    char* end = nullptr;
    const float v = strtof_l(p, &end, tvx::interact::c_numeric_locale());
    if (end == p || !std::isfinite(v)) return nullptr;
    out = v;
    return end;
}

// "X", "Y" or "Z" in any case set one component; otherwise three finite numbers set all three.
void read_axis(const char* value, float (&axis)[3]) {
    // Any other single character, such as "5", falls through to the three-number form and fails
    // there for want of a comma.
    if (value[0] != '\0' && value[1] == '\0') {
        const char c = value[0];
        // The other two components keep what they held; nothing is cleared first.
        if (c == 'x' || c == 'X') return void(axis[0] = 1.0f);
        if (c == 'y' || c == 'Y') return void(axis[1] = 1.0f);
        if (c == 'z' || c == 'Z') return void(axis[2] = 1.0f);
    }
    // Collected aside, so a value that breaks off, such as "1,2", leaves the axis untouched. Text
    // after the third number is not looked at: "0,1,0,9" gives 0,1,0.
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

// The entries are applied in page order, so a repeated name overwrites what the earlier one set. A
// null name is skipped; a null value is passed on, since ReadParam still has to answer whether the
// name is known.
void CNSPluginInstance::ReadParams(int16_t count, const char* const* names, const char* const* values) {
    if (!names || !values || count <= 0) return;
    char upper[tvx::plugin::kMaxParamNameLength + 1];
    for (int16_t i = 0; i < count; ++i) {
        if (!names[i]) continue;
        StrNCpyToUpper(upper, names[i], sizeof upper);
        ReadParam(upper, values[i]);
    }
}

// The name must already be in upper case, as the comparison is exact. The answer tells whether the
// name is known, not whether its value was usable: "ANTIALIASING" with the value "7" answers true
// and changes nothing.
bool CNSPluginInstance::ReadParam(const char* name, const char* value) {
    struct Number {
        const char* name;
        float* target;
    };
    NSEmbedParams& p = params_;
    // These tables point into this instance's own parameters, so they are built on each call and
    // cannot be static like the list of names below.
    const Number floats[] = {{"SPEED", &p.speed},         {"RESIZE", &p.resize},       {"INITROTX", &p.initrot[0]},
                             {"INITROTY", &p.initrot[1]}, {"INITROTZ", &p.initrot[2]}};
    struct Flag {
        const char* name;
        bool* target;
    };
    const Flag flags[] = {{"DISABLEPB", &p.disablepb},
                          {"DISABLEHW", &p.disablehw},
                          {"FRAMESKIP", &p.frameskip},
                          {"VIEWFINISHED", &p.viewfinished}};
    struct Script {
        const char* name;
        tvx::interact::Text* target;
    };
    const Script texts[] = {{"LINK", &p.link},
                            {"TARGET", &p.target},
                            {"ONLOADABORTED", &p.onloadaborted},
                            {"ONSCENELOADED", &p.onsceneloaded},
                            {"ONLOADFINISHED", &p.onloadfinished},
                            {"ONSENDMESSAGE", &p.onsendmessage}};
    // Names handled one by one at the end of the method. A new branch there needs its name here
    // too, or the method returns before reaching it.
    static constexpr const char* kOthers[] = {"RVERSION", "COLOR",        "BGCOLOR",          "AXIS",
                                              "PBCOLOR",  "ANTIALIASING", "ANTIALIASINGDELAY"};

    if (!name) return false;
    bool known = false;
    for (const Number& n : floats) known |= std::strcmp(name, n.name) == 0;
    for (const Flag& f : flags) known |= std::strcmp(name, f.name) == 0;
    for (const Script& t : texts) known |= std::strcmp(name, t.name) == 0;
    for (const char* other : kOthers) known |= std::strcmp(name, other) == 0;
    // A parameter written without a value keeps its default.
    if (!known || !value) return known;

    for (const Number& n : floats)
        if (std::strcmp(name, n.name) == 0) DecStrToFloat(value, *n.target);
    for (const Flag& f : flags)
        if (std::strcmp(name, f.name) == 0) read_flag(value, *f.target);
    for (const Script& t : texts)
        if (std::strcmp(name, t.name) == 0) *t.target = tvx::interact::copy_text(value);

    if (std::strcmp(name, "RVERSION") == 0) {
        // Both names fill the same field, so the later of the two on the page wins.
        DecStrToULong(value, p.rversion);
    } else if (std::strcmp(name, "COLOR") == 0 || std::strcmp(name, "BGCOLOR") == 0) {
        read_colour(value, p.color, p.colorgiven);
    } else if (std::strcmp(name, "PBCOLOR") == 0) {
        read_colour(value, p.pbcolor, p.pbcolorgiven);
    } else if (std::strcmp(name, "AXIS") == 0) {
        read_axis(value, p.axis);
    } else if (std::strcmp(name, "ANTIALIASING") == 0) {
        int32_t mode = 0;
        // A mode outside 0 to 2 is ignored and the earlier one stays, whereas a negative delay
        // below is raised to 0: "-5" gives 0.0.
        if (DecStrToLong(value, mode) && mode >= 0 && mode <= 2) p.antialiasing = mode;
    } else if (std::strcmp(name, "ANTIALIASINGDELAY") == 0) {
        double delay = 0.0;
        if (DecStrToDouble(value, delay)) p.antialiasingdelay = delay < 0.0 ? 0.0 : delay;
    }
    return true;
}

// Copies the parameters into the current player's browse info. It needs a player, and does nothing
// without one, so the parameters have to be read before it is called.
void CNSPluginInstance::ParseV1Settings() {
    TvxPBrowser* player = GetBrowser();
    if (!player) return;
    SWRawBrowseInfo& b = *player->GetBrowseInfo();
    const NSEmbedParams& p = params_;
    b.version = int32_t(p.rversion);
    // The mark decides, not the value, because 0 is a colour a page may ask for.
    if (p.colorgiven) {
        b.backgroundcolorset = true;
        b.backgroundcolor = p.color;
    }
    for (int i = 0; i < 3; ++i) b.spinaxis[i] = p.axis[i];
    // The parameter counts in thousandths: a SPEED of 500 becomes 0.5.
    b.spinspeed = p.speed / 1000.0f;
    b.resizefactor = p.resize;
    // A link or target the page did not give leaves the player's own in place.
    if (p.link) b.setlink(p.link.get());
    if (p.target) b.setlinktarget(p.target.get());
    // Degrees become turns: 90 gives 0.25.
    for (int i = 0; i < 3; ++i) b.initialrotation[i] = p.initrot[i] / 360.0f;
    // Rz · (Ry · (Rx · M)), the angles in turns.
    const CTvx_Matrix rx(CTvx_Vector(1.0f, 0.0f, 0.0f), b.initialrotation[0]);
    const CTvx_Matrix ry(CTvx_Vector(0.0f, 1.0f, 0.0f), b.initialrotation[1]);
    const CTvx_Matrix rz(CTvx_Vector(0.0f, 0.0f, 1.0f), b.initialrotation[2]);
    // The X rotation is applied first and Z last; another order gives another orientation when
    // more than one angle is set. The product builds on the matrix already in the browse info and
    // does not start from the identity.
    b.initialrotationmatrix = rz * (ry * (rx * b.initialrotationmatrix));
    player->ResetRotation();
}

// A script the page did not give arrives as null and is passed over. Only a TarvexException stops
// here, shown as a dialog if there is an error manager and dropped otherwise; other exceptions go
// on to the caller.
void CNSPluginInstance::RunScript(const char* script) {
    TvxPBrowser* player = GetBrowser();
    if (!script || !player) return;
    try {
        player->ExecuteJavaScript(script);
    } catch (const TarvexException& e) {
        if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
    }
}

void CNSPluginInstance::SceneLoaded() { RunScript(params_.onsceneloaded.get()); }

// The player is looked up again after the script has run, not held across it.
void CNSPluginInstance::LoadFinished() {
    RunScript(params_.onloadfinished.get());
    // While loading 0 was applied as 1; the finished world takes the mode as given.
    if (TvxPBrowser* player = GetBrowser(); player && player->GetWorld())
        player->GetWorld()->SetAntiAliasing(int16_t(params_.antialiasing));
}

void CNSPluginInstance::LoadAborted() { RunScript(params_.onloadaborted.get()); }

// The script is run without the text as an argument, so the message is stored first and is already
// in place when the page's code runs.
void CNSPluginInstance::SendMessageToHost(const char* text) {
    SetLastMessage(text);
    RunScript(params_.onsendmessage.get());
}
