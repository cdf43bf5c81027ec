// Loader test classes and their registration.
#include "support/fileformat/LoaderContainers.h"

#include "fileformat/io/File.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/Delivery.h"

#include <cassert>

namespace tvxtest {

namespace {

bool register_all() {
    bool ok = GlobalPersistenceBase.AddFactory(kRecorderTag, tvx_container_factory<RecorderContainer>);
    // The call stands before "&& ok" so that an earlier failure does not short-circuit it; every
    // class is still offered for registration.
    ok = GlobalPersistenceBase.AddFactory(kFailingTag, tvx_container_factory<FailingContainer>) && ok;
    ok = GlobalPersistenceBase.AddFactory(kEndPeekerTag, tvx_container_factory<EndPeekerContainer>) && ok;
    ok = GlobalPersistenceBase.AddFactory(kNesterTag, tvx_container_factory<NesterContainer>) && ok;
    ok = GlobalPersistenceBase.AddFactory(kStreamingTag, tvx_container_factory<StreamingContainer>) && ok;
    ok = GlobalPersistenceBase.AddFactory(kDecliningTag, tvx_container_factory<DecliningContainer>) && ok;
    return ok;
}

// Registration runs as the initialiser of this constant, so a test needs no set-up call and only
// asks for the result.
const bool g_registered = register_all();

constexpr uint32_t kEnd = tag("END ");

}  // namespace

bool loader_containers_registered() { return g_registered && test_containers_registered(); }

bool is_test_tag(uint32_t t) {
    for (uint32_t k : {kRecorderTag, kFailingTag, kEndPeekerTag, kNesterTag, kStreamingTag, kDecliningTag,
                       kTestTag1, kTestTag2, kTestTag3})
        if (t == k) return true;
    return false;
}

const char* via_name(Via via) {
    switch (via) {
    case Via::Pipe: return "pipe";
    case Via::Path: return "path";
    case Via::FileObject: return "file object";
    }
    return "?";
}

int32_t load_bytes(CTvx_ContainerBase& root, const Bytes& file, Via via, std::string_view version) {
    assert(version.size() == 4);
    // The first character goes into the lowest byte, so "0940" becomes 0x30343930. The casts
    // through uint8_t keep a char above 0x7F from being sign-extended over the other bytes.
    const uint32_t v = uint32_t(uint8_t(version[0])) | uint32_t(uint8_t(version[1])) << 8 |
                       uint32_t(uint8_t(version[2])) << 16 | uint32_t(uint8_t(version[3])) << 24;
    const uint32_t magic = tag("TvxF");
    switch (via) {
    case Via::Pipe: {
        CTvx_Stream pipe;
        // 61 is not a multiple of 4, so many four-byte words are split between two writes. All the
        // bytes and the end flag are in the pipe before Load starts.
        feed_pipe(pipe, file, 61);
        return root.Load(&pipe, v, magic);
    }
    case Via::Path: {
        // The file exists only until this case returns, so the path is good for the length of the
        // Load call.
        TempFile temp(file);
        return root.Load(temp.path(), v, magic);
    }
    case Via::FileObject: {
        CTvx_Stream pipe;
        feed_pipe(pipe, file, 1000);
        // The source is declared after the pipe it points to and is therefore destroyed before it.
        CTvx_File source(&pipe, 8, nullptr);
        return root.Load(&source, v, magic);
    }
    }
    return 0;
}

namespace {

// Writes c and its following siblings, separated by commas. It calls tree_shape for each, which
// calls back here for attachments and children, so the text is built depth first. A null list adds
// nothing.
void shape_list(const CTvx_Container* c, std::string& out) {
    for (bool first = true; c; c = c->GetNext(), first = false) {
        if (!first) out += ",";
        out += tree_shape(c);
    }
}

}  // namespace

std::string tree_shape(const CTvx_Container* c) {
    std::string out = label_of(c);
    // A null container ends here with whatever label_of gave for it, before any link is followed.
    if (!c) return out;
    if (c->GetAttached()) {
        out += "[";
        shape_list(c->GetAttached(), out);
        out += "]";
    }
    if (c->GetChild()) {
        out += "(";
        shape_list(c->GetChild(), out);
        out += ")";
    }
    return out;
}

int32_t LoaderTestContainer::MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) {
    // The name is set before the message is passed on, so the base handler already sees it. A
    // label that is already there is kept, and a file index of 0 gives no name.
    if (message == 1006 && label.empty() && GetFileIndex() > 0) label = "@" + std::to_string(GetFileIndex());
    return TestContainer::MessageHandler(message, param, data, sender);
}

void LoaderTestContainer::record_payload(CTvx_HunkFile* file) {
    ++load_calls;
    version = file->GetVersion();
    uint8_t piece[4096];
    for (;;) {
        const int32_t got = file->Get(piece, int32_t(sizeof piece));
        if (got > 0) bytes.insert(bytes.end(), piece, piece + got);
        // A short read, 0 or a negative result ends the loop: 5000 bytes arrive as 4096 and 904,
        // while exactly 4096 need one more call that brings nothing.
        if (got < int32_t(sizeof piece)) break;
    }
    if (label.empty()) {
        for (uint8_t b : bytes) {
            // Only printable ASCII without the space counts as a name. A payload of "box", a zero
            // byte and more data gives "box"; one that starts with a zero byte leaves the label
            // empty.
            if (b < 0x21 || b > 0x7E) break;
            label.push_back(char(b));
        }
    }
}

RecorderContainer::RecorderContainer() { AddID(kRecorderTag); }

bool RecorderContainer::Load(CTvx_HunkFile* file) {
    record_payload(file);
    return true;
}

FailingContainer::FailingContainer() { AddID(kFailingTag); }

bool FailingContainer::Load(CTvx_HunkFile* file) {
    // The payload is read before the failure is answered, so a test can still check which bytes
    // arrived.
    record_payload(file);
    return false;
}

EndPeekerContainer::EndPeekerContainer() { AddID(kEndPeekerTag); }

bool EndPeekerContainer::Load(CTvx_HunkFile* file) {
    ++load_calls;
    version = file->GetVersion();
    std::string name;
    file->Get(name);
    if (label.empty()) label = name;
    // Peeking does not consume the tag, so each turn drops it with SkipType before SkipHunk passes
    // over the item.
    while (file->PeekType() != kEnd) {
        file->SkipType();
        file->SkipHunk();
        ++items;
    }
    return true;
}

NesterContainer::NesterContainer() { AddID(kNesterTag); }

bool NesterContainer::Load(CTvx_HunkFile* file) {
    ++load_calls;
    version = file->GetVersion();
    std::string name;
    file->Get(name);
    if (label.empty()) label = name;
    // The name has to be read first because the nested records follow it; the result of loading
    // them is the answer of this Load.
    return LoadChildren(file);
}

StreamingContainer::StreamingContainer() { AddID(kStreamingTag); }

bool StreamingContainer::Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) {
    // The call is logged before any read, so an offer of 0 unread bytes shows up in calls as well.
    calls.push_back({unread, buffered, last});
    if (unread > 0) {
        const size_t at = streamed.size();
        // The buffer grows by the whole offer and then shrinks to what arrived: with 10 bytes
        // held, an offer of 100 that yields 40 goes from 10 to 110 to 50. A negative result counts
        // as 0.
        streamed.resize(at + size_t(unread));
        const int32_t got = file->Get(streamed.data() + at, unread);
        streamed.resize(at + size_t(got > 0 ? got : 0));
    }
    return true;
}

DecliningContainer::DecliningContainer() { AddID(kDecliningTag); }

bool DecliningContainer::Stream(CTvx_HunkFile*, int32_t unread, int32_t buffered, bool last) {
    // Nothing is read from the file here, so the inherited streamed buffer stays empty and calls
    // still shows the offer.
    calls.push_back({unread, buffered, last});
    return false;
}

bool DecliningContainer::Load(CTvx_HunkFile* file) {
    record_payload(file);
    return true;
}

}  // namespace tvxtest
