// Fuzz target of the embed parameters: the input cut at zero bytes into names and values taken in
// turn (an element that is the single byte 0xFF stands for a null one), read by an instance and
// applied as version-1 settings to its player's browse state, where every number must be finite.
#include "fuzz/support/FuzzTarget.h"
#include "support/plugin/TestPlayer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool finite(const CTvx_Matrix& m) { return finite(m.data(), 16); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> elements;
    std::vector<bool> null;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) continue;
        elements.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
        null.push_back(elements.back() == "\xFF");
        start = i + 1;
    }
    std::vector<const char*> names, values;
    for (size_t i = 0; i + 1 < elements.size() && names.size() < 0x7FFF; i += 2) {
        names.push_back(null[i] ? nullptr : elements[i].c_str());
        values.push_back(null[i + 1] ? nullptr : elements[i + 1].c_str());
    }

    tvxtest::MachineScope no_java(nullptr);
    tvxtest::RecordingInstance instance;
    instance.Init();
    instance.ReadParams(int16_t(names.size()), names.data(), values.data());
    instance.player().EnableVersion1();

    const SWRawBrowseInfo& b = *instance.player().GetBrowseInfo();
    const float scalars[] = {b.spinspeed, b.scalefactor, b.rotationspeed, b.accumulatedrotation, b.resizefactor,
                             b.rotationaxis.x, b.rotationaxis.y, b.rotationaxis.z};
    const bool ok = finite(b.spinaxis, 3) && finite(b.initialrotation, 3) && finite(scalars, std::size(scalars)) &&
                    finite(b.initialrotationmatrix) && finite(b.rotationmatrix) && finite(b.translationmatrix) &&
                    std::isfinite(instance.GetParams().antialiasingdelay);
    if (!ok) __builtin_trap();
    return 0;
}
