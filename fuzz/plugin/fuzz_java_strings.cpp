// Fuzz target of the Java string conversions: arbitrary bytes read as Java's text by UTF2String,
// written out from the engine's Latin-1 as modified UTF-8, and checked as the runtime layer checks
// a string's bytes. Latin-1 text must come back unchanged, and every output must pass the check.
#include "fuzz/support/FuzzTarget.h"

#include "platform/jvm/ModifiedUtf8.h"
#include "plugin/java/Conversions.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Java's text: the bytes with a terminator, in a buffer of exactly that size.
    std::unique_ptr<char[]> utf(new char[size + 1]);
    std::memcpy(utf.get(), data, size);
    utf[size] = '\0';
    const size_t text_length = std::strlen(utf.get());
    std::unique_ptr<char[]> engine(tvx::plugin::natives::UTF2String(utf.get()));
    if (!engine || std::strlen(engine.get()) > text_length) std::abort();

    // The checker never reads past the bytes it is given.
    (void)tvx::jvm::valid_modified_utf8(reinterpret_cast<const char*>(data), size);

    // The same bytes as the engine's Latin-1 text (up to the first zero) out to Java and back.
    const char* latin = utf.get();
    const size_t out_length = tvx::plugin::natives::Latin1Utf8Length(latin, text_length);
    std::unique_ptr<char[]> out(new char[out_length + 1]);
    if (tvx::plugin::natives::Latin1ToUtf8(latin, text_length, out.get()) != out_length) std::abort();
    out[out_length] = '\0';
    if (!tvx::jvm::valid_modified_utf8(out.get(), out_length)) std::abort();
    std::unique_ptr<char[]> back(tvx::plugin::natives::UTF2String(out.get()));
    if (std::strcmp(back.get(), latin) != 0) std::abort();
    return 0;
}
