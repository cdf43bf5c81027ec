// A URL split into its six parts, and the resolution of a relative URL against a page's base URL.
//
// Owned texts are arrays from new[]: free them with delete[].
#pragma once

#include "fileformat/Text.h"

#include <cstddef>
#include <memory>
#include <string>

class mURL {
public:
    // All six parts empty.
    mURL();
    ~mURL() = default;
    mURL(const mURL&) = delete;
    mURL& operator=(const mURL&) = delete;

    // Replaces the parts with those of `url` (null reads as an empty text). Any ":" in the text
    // makes a scheme of everything before the first one, wherever it lies; "#", then "?", then
    // ";" are searched only in what is left before the previous part.
    void SplitString(const char* url);
    // Replaces the parts with `relative` resolved against `base`. Either may be this object.
    void RelativeToAbsolute(const mURL* base, const mURL* relative);
    // The parts joined back into one text, owned by the caller.
    char* BuildString() const;

    const char* scheme() const { return part_[kScheme].get(); }
    const char* netloc() const { return part_[kNetloc].get(); }
    const char* path() const { return part_[kPath].get(); }
    const char* params() const { return part_[kParams].get(); }
    const char* query() const { return part_[kQuery].get(); }
    const char* fragment() const { return part_[kFragment].get(); }

private:
    enum Part { kScheme, kNetloc, kPath, kParams, kQuery, kFragment, kParts };
    // Stores a copy of the n bytes at `text` as part p.
    void set(Part p, const char* text, size_t n);
    void set(Part p, const char* text);

    tvx::Text part_[kParts];
};

// `relative` made absolute against `base`, owned by the caller: a copy of `relative` when there
// is no base (null for no relative), a copy of `base` when `relative` is null or empty. Null when
// either text is longer than tvx::world::kMaxUrlLength.
char* RelativeToAbsoluteURL(const char* base, const char* relative);

namespace tvx::world {
// The path normalisation of a resolved relative path: "./" segments, a final "/.", and
// "segment/../" pairs (leftmost first) and a final "segment/.." removed, ".." segments and a
// leading "/../" kept. Exposed for tests.
void normalise_url_path(std::string& path);
}  // namespace tvx::world
