// The one gate every URL passes before the viewer asks the browser for it.
#include "world/UrlCheck.h"

#include "world/Limits.h"
#include "world/Url.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace tvx::world {

namespace {

bool scheme_is(const mURL& url, std::string_view want) {
    const std::string_view s = url.scheme();
    if (s.size() != want.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (c != want[i]) return false;
    }
    return true;
}

bool allowed(const char* base, const char* url, UrlRequest request) {
    const std::unique_ptr<char[]> resolved(RelativeToAbsoluteURL(base, url));
    if (!resolved) return false;
    const std::string_view text = resolved.get();
    if (text.size() > kMaxUrlLength) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;

    mURL parts;
    parts.SplitString(resolved.get());
    if (scheme_is(parts, "http") || scheme_is(parts, "https") || scheme_is(parts, "ftp")) return true;
    if (scheme_is(parts, "mailto")) return request == UrlRequest::kLink;
    if (scheme_is(parts, "file")) {
        // A page on the web may not reach the user's files; a page read from them may.
        if (!base || !*base) return false;
        mURL page;
        page.SplitString(base);
        return scheme_is(page, "file");
    }
    // Every other scheme, and a URL left relative for want of a base.
    return false;
}

}  // namespace

bool IsUrlAllowed(const char* base, const char* url, UrlRequest request) {
    if (allowed(base, url, request)) return true;
    std::fputs("Tarvex: link refused\n", stderr);
    return false;
}

}  // namespace tvx::world
