// Test-only page of one real plug-in instance: made through NPP_New on a started library (the
// caller starts it), handed a window in process, and fed world streams through the instance
// entry points as a browser feeds them.
#pragma once

#include "platform/PluginApi.h"
#include "support/fileformat/ByteWriter.h"
#include "support/plugin/FakeBrowser.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CUnixNSPluginInstance;
class CUnixNSBrowser;

namespace tvxtest {

class StreamPage {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Makes the instance with the embed parameters (NPP_New's answer in `created`).
    explicit StreamPage(const Params& params = {});
    // Destroys the instance (NPP_Destroy) unless a test has done so.
    ~StreamPage();
    StreamPage(const StreamPage&) = delete;
    StreamPage& operator=(const StreamPage&) = delete;

    NPP_t npp{};
    NPError created = NPErr_Generic;
    NPWindow window{};

    // The live instance and its player; none once forgotten or destroyed.
    CUnixNSPluginInstance* instance() const;
    CUnixNSBrowser* player() const;

    // Hands the instance a window with this X window id (0: a window without one) as the
    // browser-interface layer takes it.
    void give_window(uintptr_t id = 0x2A);

    NPError begin(FakeStream& stream);
    // One NPP_Write per planned size (plan_writes), answers in order.
    std::vector<int32_t> send(FakeStream& stream, std::span<const uint8_t> bytes, std::span<const size_t> sizes);
    NPError end(FakeStream& stream, NPReason reason = NPReason_Done);
    // Begin, send, end.
    std::vector<int32_t> stream_world(FakeStream& stream, std::span<const uint8_t> bytes,
                                      std::span<const size_t> sizes = {});

private:
    std::vector<std::string> storage_;
};

}  // namespace tvxtest
