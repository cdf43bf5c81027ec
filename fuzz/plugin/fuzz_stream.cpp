// Fuzz target of world streams through a real instance that has a window: the first byte says how
// many size bytes follow (1 to 8) and whether the stream ends or breaks off, the size bytes give
// the write sizes in turn, and the rest is the stream. It runs NPP_NewStream, the writes and
// NPP_DestroyStream, so a stream that is accepted is unpacked whole into the instance's world.
#include "fuzz/support/FuzzTarget.h"

#include "plugin/browser/ErrorManager.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/plugin/FakeBrowser.h"
#include "support/plugin/StreamPage.h"

#include <vector>

namespace {

constexpr size_t kMaxInput = 256 * 1024;

// The Unix manager's answers without its printing, which would flood the fuzzer's output.
class QuietErrorManager : public TarvexErrorManagerUnix {
public:
    int PresentMinorVersionErrorDialog(const TarvexError&) override { return 1; }
    int PresentMajorVersionErrorDialog(const TarvexError&) override { return 0; }
};

// The library is started and shut down for each input, as a browser may load and unload it, so
// that nothing an input made outlives it and the fuzzer can check every input for leaks. The
// quiet manager goes in first: the library keeps a manager it finds, and deletes it at shutdown.
struct QuietLibrary {
    QuietLibrary() : manager(new QuietErrorManager()) { TvxErrorManager = manager; }
    ~QuietLibrary() {
        // A library that did not start leaves its manager to its caller.
        if (TvxErrorManager == manager) {
            TvxErrorManager = nullptr;
            delete manager;
        }
    }
    QuietErrorManager* manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    const size_t count = 1 + (data[0] & 7);
    const bool breaks_off = (data[0] & 0x80) != 0;
    if (size < 1 + count) return 0;
    std::vector<size_t> sizes;
    // A size byte of 0 stands for a browser's whole buffer.
    for (size_t i = 0; i < count; ++i) sizes.push_back(data[1 + i] == 0 ? 16384 : data[1 + i]);
    const std::span<const uint8_t> stream(data + 1 + count, size - 1 - count);

    QuietLibrary quiet;
    tvxtest::PluginLibraryScope library;
    if (library.init_answer != NPErr_None) return 0;
    tvxtest::StreamPage page;
    if (page.created != NPErr_None) return 0;
    page.give_window();
    tvxtest::FakeStream s;
    page.begin(s);
    page.send(s, stream, sizes);
    page.end(s, breaks_off ? NPReason_NetworkError : NPReason_Done);
    // A broken-off stream's loader stays; one more step as a tick would take.
    if (CUnixNSBrowser* player = page.player()) player->StepLoader();
    return 0;
}
