// Speech scripts: containers of the object tree holding sampled tracks of phoneme and viseme
// weights and of head angles, which a speech channel plays on a skinned face mesh.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/WeakLink.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_BVSpeech;
class CTvx_HunkFile;

// The head of a script's links (defined with the script).
tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script);

// One sampled track: a value per sample and what it drives.
class CTvx_BVSpeechTrack {
public:
    CTvx_BVSpeechTrack(uint32_t type, int32_t count);

    // The sample at the index; 0 outside the samples.
    float GetValue(int32_t index) const;
    // Stored when the index is inside the samples.
    void SetValue(int32_t index, float value);
    int32_t GetSampleCount() const { return int32_t(samples_.size()); }
    uint32_t GetType() const { return type_; }

private:
    friend class CTvx_BVSpeech;
    std::vector<float> samples_;
    uint32_t type_ = 0;
};

namespace tvx::mediadecode {
// Track types: the morph target a type drives (none for a head angle or a type that drives
// nothing), and the three head angles.
const char* speech_morph_target(uint32_t type);
constexpr uint32_t kSpeechHeadX = 19;
constexpr uint32_t kSpeechHeadZNegated = 20;
constexpr uint32_t kSpeechHeadY = 21;
}  // namespace tvx::mediadecode

class CTvx_BVSpeech : public CTvx_Container {
public:
    // Class id "BVSH", saveable, priority 250; no tracks, rate 30.
    CTvx_BVSpeech();
    // With that many empty track slots (none for a count below 1, at most the track cap).
    explicit CTvx_BVSpeech(int32_t tracks);
    // Clears every link to the script.
    ~CTvx_BVSpeech() override;

    // Sub-records up to "END "; a "BVSH" one carries the script, others are skipped. False for
    // no reader, a reader that fails, or a script whose counts cannot be what the bytes hold
    // (the script then keeps no tracks).
    bool Load(CTvx_HunkFile* file) override;

    const char* GetName() const { return name_.get(); }
    void SetName(const char* name) { name_ = tvx::copy_text(name); }
    const char* GetSkinName() const { return skin_.get(); }
    void SetSkinName(const char* name) { skin_ = tvx::copy_text(name); }
    // Playback does not depend on the bone name.
    const char* GetBoneName() const { return bone_.get(); }
    void SetBoneName(const char* name) { bone_ = tvx::copy_text(name); }
    int32_t GetTrackCount() const { return int32_t(tracks_.size()); }
    // Samples per second as stored; playback samples at 30 per second whatever it says.
    int32_t GetRate() const { return rate_; }

    // The track at the index; none outside the tracks or for an empty slot.
    CTvx_BVSpeechTrack* GetTrack(int32_t index) const;
    // Replaces the track at the index by a new one of that type with `count` zero samples and
    // answers it; none for an index outside the slots.
    CTvx_BVSpeechTrack* InitTrack(uint32_t type, int32_t index, int32_t count);

private:
    friend tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script);
    bool load_script(CTvx_HunkFile* record);

    std::vector<std::unique_ptr<CTvx_BVSpeechTrack>> tracks_;
    tvx::Text name_;
    tvx::Text skin_;
    tvx::Text bone_;
    int32_t rate_ = 30;
    tvx::WeakLinkBase* links_ = nullptr;
};

void* _TvxHiddenCTvx_BVSpeechFactory();
