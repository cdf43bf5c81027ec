// Splitting, building and resolving URLs for the requests the viewer hands to the browser.
#include "world/Url.h"

#include "world/Limits.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

char* new_text(std::string_view s) {
    char* copy = new char[s.size() + 1];
    // An empty view may have no data at all.
    if (!s.empty()) std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = '\0';
    return copy;
}

}  // namespace

namespace tvx::world {

void normalise_url_path(std::string& path) {
    // "./" at the start or after a "/" goes; the search goes on at the same place, so a run of
    // "././" collapses. Compacting in place keeps this linear.
    size_t w = 0;
    for (size_t r = 0; r < path.size();) {
        if (path[r] == '.' && r + 1 < path.size() && path[r + 1] == '/' && (w == 0 || path[w - 1] == '/')) {
            r += 2;
            continue;
        }
        path[w++] = path[r++];
    }
    path.resize(w);

    if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) path.pop_back();

    // "segment/../" pairs go leftmost first, and the rules search again from the start after
    // each removal. A removal keeps everything up to the "/" before its segment, and no "/../"
    // that starts before that "/" can change its verdict (which depends only on the text to its
    // left), so checking each "/../" once, when its "/" is the last byte written, gives the same
    // result without the quadratic rescans.
    w = 0;
    for (size_t r = 0; r < path.size();) {
        if (w > 0 && path[w - 1] == '/' && path.compare(r, 3, "../") == 0) {
            const size_t slash = w - 1;
            size_t before = slash;
            while (before > 0 && path[before - 1] != '/') --before;
            // `before` is the segment's first byte; a segment with no "/" ahead of it stays.
            const std::string_view segment(path.data() + before, slash - before);
            if (before > 0 && segment != "..") {
                w = before;
                r += 3;
                continue;
            }
        }
        path[w++] = path[r++];
    }
    path.resize(w);

    if (path.size() > 2 && path.compare(path.size() - 3, 3, "/..") == 0) {
        const size_t slash = path.size() - 3;
        size_t before = slash;
        while (before > 0 && path[before - 1] != '/') --before;
        const std::string_view segment(path.data() + before, slash - before);
        if (before > 0 && segment != "..") path.resize(before);
    }
}

}  // namespace tvx::world

mURL::mURL() {
    for (auto& p : part_) p.reset(new_text({}));
}

void mURL::set(Part p, const char* text, size_t n) { part_[p].reset(new_text({text, n})); }

void mURL::set(Part p, const char* text) { set(p, text, std::strlen(text)); }

void mURL::SplitString(const char* url) {
    const std::string_view all = url ? std::string_view(url) : std::string_view();
    std::string_view range = all;
    std::string_view found[kParts];

    // Any ":" makes a scheme, even one inside what would be a query or fragment: stored links
    // rely on this reading, and the URL gate refuses the schemes it does not know.
    if (const size_t colon = all.find(':'); colon != all.npos) {
        found[kScheme] = all.substr(0, colon);
        range = all.substr(colon + 1);
    }
    // Each marker is searched only in what the previous ones left, so a fragment keeps any "?"
    // or ";" it holds.
    for (auto [marker, part] : {std::pair{'#', kFragment}, {'?', kQuery}, {';', kParams}}) {
        if (const size_t at = range.find(marker); at != range.npos) {
            found[part] = range.substr(at + 1);
            range = range.substr(0, at);
        }
    }
    if (range.substr(0, 2) == "//") {
        const std::string_view rest = range.substr(2);
        const size_t slash = rest.find('/');
        found[kNetloc] = rest.substr(0, slash);
        if (slash != rest.npos) found[kPath] = rest.substr(slash);
    } else {
        found[kPath] = range;
    }
    for (int p = 0; p < kParts; ++p) set(Part(p), found[p].data(), found[p].size());
}

char* mURL::BuildString() const {
    std::string out = scheme();
    if (*scheme()) out += ':';
    if (*netloc()) out.append("//").append(netloc());
    out += path();
    if (*params()) out.append(";").append(params());
    if (*query()) out.append("?").append(query());
    if (*fragment()) out.append("#").append(fragment());
    return new_text(out);
}

void mURL::RelativeToAbsolute(const mURL* base, const mURL* relative) {
    // Work on copies: base or relative may be this object.
    std::string part[kParts];
    for (int p = 0; p < kParts; ++p) part[p] = relative->part_[p].get();
    const auto from_base = [&](Part p) { part[p] = base->part_[p].get(); };

    const auto resolve = [&] {
        if (!part[kScheme].empty()) return;
        from_base(kScheme);
        if (!part[kNetloc].empty()) return;
        from_base(kNetloc);
        std::string& path = part[kPath];
        if (!path.empty() && path[0] == '/') return;
        if (!path.empty()) {
            const std::string_view base_path = base->path();
            const size_t last = base_path.rfind('/');
            std::string joined = last == base_path.npos ? std::string("/") : std::string(base_path.substr(0, last + 1));
            joined += path;
            tvx::world::normalise_url_path(joined);
            path = std::move(joined);
            return;
        }
        from_base(kPath);
        if (part[kParams].empty()) {
            from_base(kParams);
            if (part[kQuery].empty()) from_base(kQuery);
        }
    };
    resolve();
    for (int p = 0; p < kParts; ++p) set(Part(p), part[p].c_str(), part[p].size());
}

char* RelativeToAbsoluteURL(const char* base, const char* relative) {
    // strnlen: a text past the cap is refused without reading the rest of it.
    const size_t base_length = base ? strnlen(base, tvx::world::kMaxUrlLength + 1) : 0;
    const size_t relative_length = relative ? strnlen(relative, tvx::world::kMaxUrlLength + 1) : 0;
    if (base_length > tvx::world::kMaxUrlLength || relative_length > tvx::world::kMaxUrlLength) return nullptr;
    if (base_length == 0) return relative ? new_text({relative, relative_length}) : nullptr;
    if (relative_length == 0) return new_text({base, base_length});
    mURL b, r;
    b.SplitString(base);
    r.SplitString(relative);
    r.RelativeToAbsolute(&b, &r);
    return r.BuildString();
}
