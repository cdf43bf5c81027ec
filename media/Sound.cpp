// The sound list: adding and the case-blind lookup by name.
#include "media/Sound.h"

namespace {

// Compared byte by byte in ASCII, so that no locale changes which sound a name finds.
bool equal_ignoring_case(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    for (; *a && *b; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

}  // namespace

void CTvx_Sounds::Add(CTvx_Sound* sound) {
    if (sound) sounds_.add(sound);
}

CTvx_Sound* CTvx_Sounds::FindByName(const char* name) const {
    if (!name) return nullptr;
    for (CTvx_Sound* s = GetFirst(); s; s = s->GetNext())
        if (s->GetName() && equal_ignoring_case(s->GetName(), name)) return s;
    return nullptr;
}

void CTvx_Sounds::Clear() {
    while (SWlistnode* n = sounds_.getfirst()) sounds_.remove(n);
}
