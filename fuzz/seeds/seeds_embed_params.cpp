// Seed corpus of the embed parameters: names and values separated by zero bytes, 0xFF alone for a
// missing name or value.
#include "fuzz/seeds/Seeds.h"

#include <string>
#include <utility>
#include <vector>

// Turns lists of name and value pairs into inputs through a local helper that ends every string,
// the last one included, with a zero byte. The sets go from ordinary settings to extreme numbers,
// malformed values, missing strings and repeated names.
TVX_SEEDS(embed_params) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const auto tag = [&](const Pairs& pairs) {
        std::string joined;
        for (const auto& [name, value] : pairs) {
            joined += name;
            joined += '\0';
            joined += value;
            joined += '\0';
        }
        add(tvxtest::Bytes(joined.begin(), joined.end()));
    };
    // The pair of this and "1" becomes FF 00 31 00, whereas an empty name would leave only its
    // zero byte.
    const std::string null = "\xFF";
    tag({{"RVERSION", "2"}, {"COLOR", "FF8000"}, {"AXIS", "0,1,0"}, {"SPEED", "90"}, {"RESIZE", "1.5"},
         {"LINK", "http://host/"}, {"TARGET", "_top"}, {"INITROTX", "45"}, {"INITROTY", "-30"}, {"INITROTZ", "90"}});
    // Mixed-case names, with values close to the largest float, about 3.4e38.
    tag({{"AXIS", "y"}, {"speed", "1e38"}, {"resize", "3e38"}, {"InitRotZ", "1e30"}});
    tag({{"AXIS", "1e38,1e38,1e38"}, {"SPEED", "-3.4e38"}, {"RESIZE", "nan"}, {"INITROTX", "inf"}});
    tag({{"ANTIALIASING", "0"}, {"ANTIALIASINGDELAY", "-5"}, {"FRAMESKIP", "abc"}, {"PBCOLOR", "#00FF00"},
         {"DISABLEPB", "1"}, {"BGCOLOR", "0x10"}});
    tag({{"ONSCENELOADED", "s()"}, {"ONLOADFINISHED", "f()"}, {"ONLOADABORTED", "a()"}, {"ONSENDMESSAGE", "m()"}});
    tag({{null, "1"}, {"SPEED", null}, {"AXIS", null}, {null, null}, {std::string(120, 'S'), "7"}});
    // One name three times, with blanks and a tab around the commas, a hexadecimal float, a
    // negative zero and a denormal.
    tag({{"AXIS", " 1, 2,\t3"}, {"AXIS", "1 ,2,3"}, {"AXIS", "0x1p3,-0,1e-45"}});
}
