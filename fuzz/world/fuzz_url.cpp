// Fuzz target of URL resolution and the URL gate: the bytes before the first zero byte are the
// base (no zero byte: no base), the rest up to the next zero byte the relative URL.
#include "fuzz/support/FuzzTarget.h"
#include "world/Url.h"
#include "world/UrlCheck.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
    const size_t split = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    const std::string base(text, split);
    const std::string relative = zero ? std::string(text + split + 1, size - split - 1) : base;
    const char* base_text = zero ? base.c_str() : nullptr;

    std::unique_ptr<char[]> resolved(RelativeToAbsoluteURL(base_text, relative.c_str()));
    const bool link = tvx::world::IsUrlAllowed(base_text, relative.c_str(), tvx::world::UrlRequest::kLink);
    const bool fetch = tvx::world::IsUrlAllowed(base_text, relative.c_str(), tvx::world::UrlRequest::kFetch);
    // Whatever the viewer may fetch, it may also open for the user; nothing unresolved passes.
    if ((fetch && !link) || (link && !resolved)) __builtin_trap();
    return 0;
}
