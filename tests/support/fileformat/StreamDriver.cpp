// Test-only drivers of a record's reading through the memory buffer and hunk readers.
#include "support/fileformat/StreamDriver.h"

#include "fileformat/records/Container.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"

#include <algorithm>

namespace tvxtest {

namespace {

// Runs a container's Load or Stream over bytes held in a memory buffer. The two load helpers
// differ in what Load receives: the plain reader, or a second hunk opened over a sized block.
// stream_in_pieces puts a writing and a reading hunk on one buffer, so the object can be offered
// only what has been put so far. Version text is packed first character lowest, so "0300" becomes
// 0x30303330.
uint32_t version_code(std::string_view v) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < v.size(); ++i) code |= uint32_t(uint8_t(v[i])) << (8 * i);
    return code;
}

}  // namespace

bool load_unsized(CTvx_Container* object, const Bytes& payload, std::string_view version) {
    CTvx_FileBuffer buffer;
    if (!payload.empty()) buffer.Write(payload.data(), int32_t(payload.size()));
    CTvx_HunkFile reader(&buffer, false);
    reader.SetVersion(version_code(version));
    return object->Load(&reader);
}

bool load_sized(CTvx_Container* object, const Bytes& payload, std::string_view version) {
    ByteWriter w;
    w.block(payload);
    CTvx_FileBuffer buffer;
    buffer.Write(w.bytes().data(), int32_t(w.size()));
    CTvx_HunkFile reader(&buffer, false);
    reader.SetVersion(version_code(version));
    CTvx_HunkFile record(&reader);
    return object->Load(&record);
}

StreamRun stream_in_pieces(CTvx_Container* object, const Bytes& payload, size_t piece, size_t final_after) {
    CTvx_FileBuffer buffer;
    CTvx_HunkFile writer(&buffer, true);
    CTvx_HunkFile reader(&buffer, false);
    StreamRun run;
    const size_t total = std::min(payload.size(), final_after);
    for (size_t at = 0; at < total; at += piece) {
        const size_t n = std::min(piece, total - at);
        writer.Put(payload.data() + at, int32_t(n));
        // Includes what earlier calls left: if the object took 4 of 10 bytes, the next piece of 10
        // makes 16.
        const int32_t unread = buffer.GetContentSize() - buffer.GetReadPos();
        if (unread > 0) {
            // Stream stands left of && so that it still runs after an earlier false answer.
            run.answers = object->Stream(&reader, unread, buffer.GetContentSize(), false) && run.answers;
            ++run.calls;
        }
    }
    // Made even when nothing is unread or the payload is empty.
    run.answers =
        object->Stream(&reader, buffer.GetContentSize() - buffer.GetReadPos(), buffer.GetContentSize(), true) &&
        run.answers;
    ++run.calls;
    run.unread_at_end = buffer.GetContentSize() - buffer.GetReadPos();
    return run;
}

}  // namespace tvxtest
