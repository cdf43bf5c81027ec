// The page of one real plug-in instance.
#include "support/plugin/StreamPage.h"

#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/fileformat/WritePlan.h"

namespace tvxtest {

// Plays the browser's part for one plug-in instance, from NPP_New through window and stream calls
// to NPP_Destroy. Every call goes through the same npp record, from which the live instance is
// looked up afresh each time. A stream has to be begun, sent and ended in that order, which
// stream_world does in one call.
StreamPage::StreamPage(const Params& params) {
    for (const auto& [name, value] : params) storage_.push_back(name);
    for (const auto& [name, value] : params) storage_.push_back(value);
    // Pointers are taken only now that storage_ has stopped growing, because growth can move the
    // strings. Names fill the first half and values the second: with 2 parameters, the value of
    // parameter 1 is at index 3.
    std::vector<char*> argn, argv;
    for (size_t i = 0; i < params.size(); ++i) {
        argn.push_back(storage_[i].data());
        argv.push_back(storage_[params.size() + i].data());
    }
    char type[] = "application/x-Tarvex-object";
    created = NPP_New(type, &npp, NPMode_Embedded, int16_t(params.size()), argn.data(), argv.data(), nullptr);
}

StreamPage::~StreamPage() {
    // Skips the call when a test has already destroyed the instance, unless parked instances
    // remain.
    if (npp.pdata || tvx::plugin::ParkedInstanceCount() > 0) NPP_Destroy(&npp, nullptr);
}

CUnixNSPluginInstance* StreamPage::instance() const { return tvx::plugin::InstanceOf(const_cast<NPP_t*>(&npp)); }

CUnixNSBrowser* StreamPage::player() const {
    CUnixNSPluginInstance* live = instance();
    return live ? live->GetUnixBrowser() : nullptr;
}

void StreamPage::give_window(uintptr_t id) {
    window = fake_window(id);
    // The record is a member, so its address outlives this call. The qualified name runs the base
    // class's version even if a derived class overrides it.
    if (CUnixNSPluginInstance* live = instance()) live->CNSPluginInstance::SetNPWindow(&window);
}

NPError StreamPage::begin(FakeStream& stream) {
    char type[] = "application/x-Tarvex-object";
    uint16_t stype = 0;
    return NPP_NewStream(&npp, type, &stream.stream, 0, &stype);
}

std::vector<int32_t> StreamPage::send(FakeStream& stream, std::span<const uint8_t> bytes, std::span<const size_t> sizes) {
    std::vector<int32_t> answers;
    size_t at = 0;
    for (const size_t n : plan_writes(bytes.size(), sizes)) {
        // The browser's buffer: a copy, so that the plug-in can keep nothing of it.
        std::vector<uint8_t> chunk(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
        answers.push_back(NPP_Write(&npp, &stream.stream, int32_t(at), int32_t(n), chunk.data()));
        // Moves on by the size offered, whatever the plug-in answered: chunks of 4 and 6 bytes go
        // out at offsets 0 and 4, and nothing is resent.
        at += n;
    }
    return answers;
}

NPError StreamPage::end(FakeStream& stream, NPReason reason) {
    return NPP_DestroyStream(&npp, &stream.stream, reason);
}

std::vector<int32_t> StreamPage::stream_world(FakeStream& stream, std::span<const uint8_t> bytes,
                                              std::span<const size_t> sizes) {
    // The results of begin and end are dropped here; a test that checks them calls the three steps
    // itself.
    begin(stream);
    std::vector<int32_t> answers = send(stream, bytes, sizes);
    end(stream);
    return answers;
}

}  // namespace tvxtest
