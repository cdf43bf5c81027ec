// Speech scripts: tracks, the record and the factory.
#include "mediadecode/BVSpeech.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "mediadecode/Limits.h"

#include <algorithm>

using tvx::fourcc;
using tvx::mediadecode::kMaxSpeechSamples;
using tvx::mediadecode::kMaxSpeechTracks;

// Holds speech scripts: three texts, a rate and a list of tracks, each a type number with a run of
// float samples. Load() walks the tagged records and passes each BVSH one to load_script(), which
// replaces any earlier tracks. A script built in code sizes its list first, then fills the slots
// with InitTrack(). Out-of-range indexes answer null or 0 or are ignored.
TVX_CONTAINER_FACTORY(CTvx_BVSpeech, "BVSH");

namespace tvx::mediadecode {

// The types have gaps: 2, 4 and 5, for example, answer null, so a caller must check the result.
const char* speech_morph_target(uint32_t type) {
    switch (type) {
    case 0: return "Phoneme_Eat";
    case 1: return "Phoneme_Earth";
    case 3: return "Phoneme_Ox";
    case 6: return "Phoneme_Size";
    case 11: return "Phoneme_Bump";
    case 15: return "Viseme_EB_Up_L";
    case 16: return "Viseme_EB_Up_R";
    case 17: return "Viseme_Blink_L";
    case 18: return "Viseme_Blink_R";
    case 26: return "Viseme_EB_Up";
    case 27: return "Viseme_Nostrils_Flare";
    default: return nullptr;
    }
}

}  // namespace tvx::mediadecode

CTvx_BVSpeechTrack::CTvx_BVSpeechTrack(uint32_t type, int32_t count)
    : samples_(size_t(std::clamp(count, 0, kMaxSpeechSamples)), 0.0f), type_(type) {}

float CTvx_BVSpeechTrack::GetValue(int32_t index) const {
    return index >= 0 && index < GetSampleCount() ? samples_[size_t(index)] : 0.0f;
}

void CTvx_BVSpeechTrack::SetValue(int32_t index, float value) {
    if (index >= 0 && index < GetSampleCount()) samples_[size_t(index)] = value;
}

CTvx_BVSpeech::CTvx_BVSpeech() {
    AddID(fourcc("BVSH"));
    SetSaveable(true);
    SetPriority(250);
}

CTvx_BVSpeech::CTvx_BVSpeech(int32_t tracks) : CTvx_BVSpeech() {
    // The slots start out null, so GetTrack() can answer null for a valid index until InitTrack()
    // has filled it.
    tracks_.resize(size_t(std::clamp(tracks, 0, kMaxSpeechTracks)));
}

CTvx_BVSpeech::~CTvx_BVSpeech() { tvx::WeakLinkBase::ClearAll(links_); }

tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script) { return &script->links_; }

CTvx_BVSpeechTrack* CTvx_BVSpeech::GetTrack(int32_t index) const {
    return index >= 0 && index < GetTrackCount() ? tracks_[size_t(index)].get() : nullptr;
}

CTvx_BVSpeechTrack* CTvx_BVSpeech::InitTrack(uint32_t type, int32_t index, int32_t count) {
    if (index < 0 || index >= GetTrackCount()) return nullptr;
    // Drops the slot's earlier track, so a pointer got from GetTrack() before this call must not
    // be used afterwards.
    tracks_[size_t(index)] = std::make_unique<CTvx_BVSpeechTrack>(type, count);
    return tracks_[size_t(index)].get();
}

bool CTvx_BVSpeech::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    bool ok = true;
    // Every tag is taken: the view skips what its reader leaves.
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t) { return true; },
        [&](uint32_t tag, CTvx_HunkFile& record) {
            // A failed script is remembered but does not stop the walk, and a later good one does
            // not clear the failure.
            if (tag == fourcc("BVSH") && !load_script(&record)) ok = false;
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (ended) file->SkipType();
    return ok && file->IsError() >= 0;
}

bool CTvx_BVSpeech::load_script(CTvx_HunkFile* record) {
    tracks_.clear();
    char* text = nullptr;
    record->Get(text);
    name_.reset(text);
    // Reset before the next read: were the old pointer left in place, two members would own the
    // same text.
    text = nullptr;
    record->Get(text);
    skin_.reset(text);
    text = nullptr;
    record->Get(text);
    bone_.reset(text);
    record->Get(rate_);
    // Each track takes at least its two 4-byte words.
    int32_t count = 0;
    if (!record->GetCount(count, 8, kMaxSpeechTracks) || record->IsError() != 0) return false;
    tracks_.reserve(size_t(count));
    for (int32_t t = 0; t < count; ++t) {
        int32_t samples = 0;
        uint32_t type = 0;
        record->Get(samples);
        record->Get(type);
        if (record->IsError() != 0 || !record->Fits(samples, 4, kMaxSpeechSamples)) {
            // A failure drops the tracks already read too, but the texts and rate stay as read.
            tracks_.clear();
            return false;
        }
        auto track = std::make_unique<CTvx_BVSpeechTrack>(type, 0);
        // Read in pieces, so a size that claims more than the file holds costs nothing.
        for (int32_t done = 0; done < samples;) {
            const int32_t piece = std::min(samples - done, tvx::mediadecode::kSpeechSamplePiece);
            // Grows just ahead of each read: with one sample more than kSpeechSamplePiece, the
            // first pass reads a full piece and the second a single sample.
            track->samples_.resize(size_t(done + piece));
            record->Get(track->samples_.data() + done, piece);
            if (record->IsError() != 0) {
                tracks_.clear();
                return false;
            }
            done += piece;
        }
        tracks_.push_back(std::move(track));
    }
    return true;
}
