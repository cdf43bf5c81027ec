// Test-only container classes for the loader: they log their messages like the other test
// containers and name themselves "@<file index>" when linked with a file index, so that logs of
// generation-"0300" loads read by index; in old files they take their name from their payload.
#pragma once

#include "support/fileformat/TestContainers.h"

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

constexpr uint32_t kRecorderTag = tag("LREC");   // records its payload; Load answers true
constexpr uint32_t kFailingTag = tag("LFAL");    // records its payload; Load answers false
constexpr uint32_t kEndPeekerTag = tag("LEND");  // stops at an "END " inside its payload
constexpr uint32_t kNesterTag = tag("LNST");     // a name, then nested records (old files)
constexpr uint32_t kStreamingTag = tag("LSTM");  // Stream reads what it is offered, wants more
constexpr uint32_t kDecliningTag = tag("LSNO");  // Stream declines at once; Load records

// True once the loader test classes are registered (calling it keeps them linked in).
bool loader_containers_registered();
// The tags above, and whether a tag is one of them (or of the "T00x" test classes).
bool is_test_tag(uint32_t t);

// How a test hands a world file to the loader: a download pipe (written in uneven pieces, end
// flag set), a temporary file by path, or a byte source the test builds over a pipe.
enum class Via { Pipe, Path, FileObject };
const char* via_name(Via via);

// Loads the file bytes into the root with the expected magic "TvxF" and the given version.
int32_t load_bytes(CTvx_ContainerBase& root, const Bytes& file, Via via, std::string_view version = "0940");

// The tree below (and including) `c` as text: label, then "[...]" with the attachments and
// "(...)" with the children, members separated by commas: "root[a](b(c),d)".
std::string tree_shape(const CTvx_Container* c);

// The base of the classes here: logs like TestContainer and names itself on 1006.
class LoaderTestContainer : public TestContainer {
public:
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;
    // The payload bytes that reached Load, and the hunk's version while it read them.
    std::vector<uint8_t> bytes;
    uint32_t version = 0;
    int load_calls = 0;

protected:
    // Reads every byte the hunk holds into `bytes`; names the container from a leading text.
    void record_payload(CTvx_HunkFile* file);
};

class RecorderContainer : public LoaderTestContainer {
public:
    RecorderContainer();
    bool Load(CTvx_HunkFile* file) override;
};

class FailingContainer : public LoaderTestContainer {
public:
    FailingContainer();
    bool Load(CTvx_HunkFile* file) override;
};

// Reads a name, then skips sized items until "END ", which it leaves in the look-ahead.
class EndPeekerContainer : public LoaderTestContainer {
public:
    EndPeekerContainer();
    bool Load(CTvx_HunkFile* file) override;
    int items = 0;
};

// Reads a name (in the file's string form), then a list of records as its children.
class NesterContainer : public LoaderTestContainer {
public:
    NesterContainer();
    bool Load(CTvx_HunkFile* file) override;
};

// One Stream call as a streaming test container saw it.
struct StreamCallRecord {
    int32_t unread;
    int32_t buffered;
    bool last;
    bool operator==(const StreamCallRecord&) const = default;
};

class StreamingContainer : public LoaderTestContainer {
public:
    StreamingContainer();
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;
    std::vector<StreamCallRecord> calls;
    std::vector<uint8_t> streamed;
};

class DecliningContainer : public StreamingContainer {
public:
    DecliningContainer();
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;
    bool Load(CTvx_HunkFile* file) override;
};

}  // namespace tvxtest
