// Seed corpus of the Java string conversions: ASCII, Latin-1 names raw and as UTF-8, truncated and
// overlong forms, surrogate pairs and four-byte forms.
#include "fuzz/seeds/Seeds.h"

#include <string_view>

namespace {

tvxtest::Bytes bytes(std::string_view s) { return tvxtest::Bytes(s.begin(), s.end()); }

}  // namespace

TVX_SEEDS(java_strings) {
    for (std::string_view s : {
             std::string_view("Box01"),
             std::string_view("RootNode"),
             std::string_view("caf\xE9 na\xEFve \xC0\xFF"),           // Latin-1 as the engine holds it
             std::string_view("caf\xC3\xA9 na\xC3\xAFve"),              // the same as UTF-8
             std::string_view("a\xC3"),                                 // truncated two-byte form
             std::string_view("\xE2\x82"),                              // truncated three-byte form
             std::string_view("\xE2\x82\xAC"),                          // above 255
             std::string_view("\xC0\x80 \xC1\xBF \xE0\x80\x80", 9),     // overlong forms
             std::string_view("\xED\xA0\xBD\xED\xB8\x80"),              // a surrogate pair
             std::string_view("\xF0\x9F\x98\x80"),                      // a four-byte form
             std::string_view("\x80\xBF\xFE\xFF"),                      // stray bytes
         })
        add(bytes(s));
}
