// The one gate every URL passes before the viewer asks the browser for it.
#pragma once

namespace tvx::world {

// What the browser is to do with the URL.
enum class UrlRequest {
    // Open it for the user as a plain link (a link, a full-screen page, the world's URL mailbox).
    kLink,
    // Fetch it for the viewer (a world file, a sub-world, the viewer's own page).
    kFetch,
};

// Resolves `url` against `base` (null or empty: no base) and answers whether the browser may be
// asked for the result: no control byte, at most kMaxUrlLength bytes, and a scheme (any letter
// case) of http, https or ftp; file: only under a file: base; mailto: only for kLink. A refusal
// writes one line, "Tarvex: link refused", to standard error; the URL itself is not echoed.
bool IsUrlAllowed(const char* base, const char* url, UrlRequest request);

}  // namespace tvx::world
