// Interleaved streams: per-stream memory buffers, object creation from the embedded record
// header, progressive Stream calls, and the final Load of objects that do not stream.
#include "fileformat/records/MultiStream.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"

#include <algorithm>
#include <map>
#include <memory>

TVX_CONTAINER_FACTORY(CTvx_MultiStream, "MSTR");

namespace {

using namespace tvx::records;

constexpr uint32_t kMultiStreamTag = tvx::fourcc("MSTR");
// The embedded record header: tag, size, parent index (4 bytes each) and the flags byte. An
// object is created once more than the first three words have arrived, and streamed once more
// than the whole header has.
constexpr int32_t kCreateAfter = 12;
constexpr int32_t kStreamAfter = 13;
// Save priority of interleaved records.
constexpr int32_t kPriority = 100;

// One embedded record while the packets are unpacked.
struct StreamState {
    CTvx_FileBuffer buffer;
    CTvx_HunkFile writer{&buffer, true};
    CTvx_HunkFile reader{&buffer, false};
    CTvx_Container* object = nullptr;
    bool created = false;
    bool streaming = true;
    bool finished = false;
    // The object names the carrier (or an object held like this) as its parent: see held_back().
    bool held = false;

    int32_t content() const { return buffer.GetContentSize(); }
    int32_t unread() const { return buffer.GetContentSize() - buffer.GetReadPos(); }
};

using Streams = std::map<int32_t, std::unique_ptr<StreamState>>;

// Moves up to `length` payload bytes into the stream, stopping at the first short piece: the
// length is the file's word, the bytes are what is really there.
void move_packet(CTvx_HunkFile* file, StreamState& stream, int32_t length) {
    unsigned char piece[tvx::limits::kMultiStreamPiece];
    for (int32_t left = length; left > 0;) {
        const int32_t want = std::min(left, tvx::limits::kMultiStreamPiece);
        const int32_t got = file->Get(piece, want);
        if (got > 0) stream.writer.Put(piece, got);
        if (got < want) return;
        left -= want;
    }
}

// Whether `parent` is the carrier or an object held back under it. Nothing is ever linked below
// either (held objects stay out of the tree), so the parent itself is all there is to look at.
bool under_carrier(const CTvx_Container* parent, const CTvx_Container* multistream, const Streams& streams) {
    if (!parent) return false;
    if (parent == multistream) return true;
    for (const auto& entry : streams)
        if (entry.second->held && entry.second->object == parent) return true;
    return false;
}

// Creates and links the object of a stream whose first bytes have arrived. A tag without a
// factory leaves the stream as it was (the look-ahead keeps the tag), and the next packet tries
// again with a further file index, as stored files expect.
//
// An object whose parent is the carrier (or an object under it) would go when the loader drops
// the carrier right after this load, while the tree, having been told of it, kept binding it by
// name and by index. Such an object is held back instead: it keeps its file index (so that
// records in later packets may name it and are held back in turn), is streamed and counted like
// a linked one, so every later record keeps the index stored files give it, but it is never
// linked or announced, and it is deleted with its slot cleared before the load returns.
void create_object(StreamState& stream, CTvx_ContainerBase* base, const CTvx_Container* multistream,
                   const Streams& streams) {
    const uint32_t tag = stream.reader.PeekType();
    if (tag == kEndTag || !base) return;
    const int32_t index = base->GetFileIndexIncrement();
    auto* object = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tag));
    base->RegisterFileIndex(index, object);
    if (!object) return;
    object->SetFileIndex(index);
    object->SetBase(base);
    stream.reader.SkipType();
    int32_t size = 0;
    int32_t parent_index = 0;
    uint8_t flags = 0;
    stream.reader.Get(size);  // not used: the stream's bytes are the record
    stream.reader.Get(parent_index);
    stream.reader.Get(flags);  // the compression bits are not used either
    stream.created = true;
    // The parent must be an earlier record; the object itself or a later one would be a cycle or
    // nothing yet.
    const CTvx_Container* parent = parent_index < index ? base->GetContainerByFileIndex(parent_index) : nullptr;
    const bool held = under_carrier(parent, multistream, streams);
    if (parent && !held) base->AttachByFileIndex(object, parent_index, (flags & kFlagAttachment) != 0);
    if (!held && !object->GetParent()) {
        base->UnRegisterFileIndex(index);
        delete object;
        return;
    }
    if (object->GetID() == kMultiStreamTag) {
        // Interleaved records do not nest.
        object->Disconnect();
        delete object;
        base->UnRegisterFileIndex(index);
        return;
    }
    stream.object = object;
    stream.held = held;
}

}  // namespace

CTvx_MultiStream::CTvx_MultiStream() {
    AddID(kMultiStreamTag);
    SetSaveable(true);
    SetPriority(kPriority);
}

bool CTvx_MultiStream::Registered() { return CTvx_MultiStream_registered; }

bool CTvx_MultiStream::Load(CTvx_HunkFile* file) {
    if (!file) return true;
    int32_t count = 0;
    file->Get(count);
    if (count <= 0) return true;
    CTvx_ContainerBase* base = GetBase();

    // State is made on a stream's first bytes, not for the count up front: the count is only a
    // bound on the stream numbers. Ordered, because the closing loads go by stream number.
    Streams streams;
    while (file->IsError() == 0) {
        int32_t s = 0;
        int32_t length = 0;
        file->Get(s);
        file->Get(length);
        // A packet header cut off by the end of the payload is no packet.
        if (file->IsError() != 0) break;
        if (s < 0 || s >= count) break;
        auto found = streams.find(s);
        if (length <= 0) {
            if (found == streams.end()) continue;
            StreamState& stream = *found->second;
            if (stream.object && stream.streaming && !stream.finished) {
                stream.object->Stream(&stream.reader, 0, stream.content(), true);
                stream.finished = true;
            }
            continue;
        }
        if (found == streams.end()) {
            if (int32_t(streams.size()) >= tvx::limits::kMaxMultiStreams) break;
            found = streams.emplace(s, std::make_unique<StreamState>()).first;
        }
        StreamState& stream = *found->second;
        move_packet(file, stream, length);
        if (!stream.created && stream.content() > kCreateAfter) create_object(stream, base, this, streams);
        if (stream.created && stream.object && stream.streaming && stream.content() > kStreamAfter &&
            stream.unread() > 0)
            stream.streaming = stream.object->Stream(&stream.reader, stream.unread(), stream.content(), false);
    }

    for (auto& entry : streams) {
        StreamState* stream = entry.second.get();
        if (stream->streaming) continue;
        // Numbered all the same: later records count on this index being taken.
        if (base) base->GetFileIndexIncrement();
        if (stream->object && !stream->held) stream->object->Load(&stream->reader);
    }
    // Held-back objects are not linked to anything, each other included: each goes on its own.
    for (auto& entry : streams) {
        StreamState* stream = entry.second.get();
        if (!stream->held) continue;
        base->UnRegisterFileIndex(stream->object->GetFileIndex());
        delete stream->object;
        stream->object = nullptr;
    }
    return true;
}
