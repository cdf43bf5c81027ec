// Fuzz target of the arithmetic decoder: a variant byte, a 16-bit character count, a 16-bit
// output capacity, then the coded bytes. Nothing may be written past the capacity, and a decode
// either ends at its end symbol or fails.
#include "fuzz/support/FuzzTarget.h"

#include "mediadecode/Code.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int variant = data[0] % 5;
    const auto n = uint16_t(data[1] | data[2] << 8);
    const int32_t capacity = data[3] | data[4] << 8;
    // The coded bytes in a buffer of their own size, so that a read past them is caught.
    std::vector<char> coded(data + 5, data + size);
    const int32_t length = int32_t(coded.size());
    static CCode code;
    int32_t r = -1;
    int32_t bytes = 1;
    std::unique_ptr<char[]> out;
    switch (variant) {
    case 0: out.reset(new char[size_t(capacity) + 0]); r = code.Decode(coded.data(), length, out.get(), capacity, n); break;
    case 1:
        out.reset(new char[size_t(capacity)]);
        r = code.Decode(coded.data(), length, reinterpret_cast<unsigned char*>(out.get()), capacity, n);
        break;
    case 2:
        bytes = 2;
        out.reset(new char[2 * size_t(capacity)]);
        r = code.Decode(coded.data(), length, reinterpret_cast<short*>(out.get()), capacity, n);
        break;
    case 3: out.reset(new char[size_t(capacity)]); r = code.DecodeFixed(coded.data(), length, out.get(), capacity, n); break;
    default:
        out.reset(new char[size_t(capacity)]);
        r = code.DecodeFixed(coded.data(), length, reinterpret_cast<unsigned char*>(out.get()), capacity, n);
        break;
    }
    (void)bytes;
    if (code.Written() < 0 || code.Written() > capacity) std::abort();
    if ((r >= 0) != code.Ended()) std::abort();
    // The answer lies within the value register's look-ahead past the coded bytes.
    if (r > length + 3) std::abort();
    if (n > 16383 && r != -1) std::abort();
    return 0;
}
