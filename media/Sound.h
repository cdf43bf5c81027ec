// The world's sounds: a named sound with its kind, file, play settings and platform player, and
// the world's sound list with the list of sounds playing now.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/List.h"
#include "interact/values/Properties.h"
#include "fileformat/Text.h"
#include "media/SoundPlayer.h"
#include "mediadecode/Codec.h"

#include <cstdint>

class CTvx_Sounds;
class SWcodec;
class SWsoundhost;
struct Tvx_XWindow;

namespace tvx::media {
// Sound kinds; 0 is a sound with no playable file.
constexpr uint8_t kSoundNone = 0;
}  // namespace tvx::media

class CTvx_Sound : public CTvx_Container, public SWproperties2, public SWlistnode, public SWcodecTargetObject {
public:
    static constexpr SWcodecTarget::Kind kCodecTargetKind = SWcodecTarget::Kind::Sound;
    CTvx_Sound();
    // A sound that starts with a name (no uses of an old name to follow).
    explicit CTvx_Sound(const char* name);
    // Stops a running play and destroys the player; the world forgets every queued operation
    // for the sound.
    ~CTvx_Sound() override;
    // The sound record: codec records through the world's registry, "7404" (registration in the
    // sound list and the kind), "72PS" (the sound's properties); unknown tags are skipped. Ends
    // at "END " (left for the caller). A sound with no sound group or world reads its codec
    // records past without decoding them, registers nowhere and answers false.
    bool Load(CTvx_HunkFile* file) override;

    // With a name already set, every event and sound action of the world that names the sound
    // by its old name follows it to the new one (exact comparison).
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }
    // Discards the player (stopping a play), then takes the file: its size when it opens, and
    // the kind from its last three characters ("wav" 1, "mid" 2, any case; anything else 0).
    void SetFilename(const char* path);
    const char* GetFilename() const { return filename_.get(); }
    uint32_t GetFilesize() const { return filesize_; }
    // The raw sound codec stores its record's length as the size.
    void SetFilesize(uint32_t size) { filesize_ = size; }
    void SetType(uint8_t kind) { kind_ = kind; }
    uint8_t GetType() const { return kind_; }

    uint32_t GetStartPos() const { return startpos_; }
    void SetStartPos(uint32_t pos) { startpos_ = pos; }
    uint32_t GetEndPos() const { return endpos_; }
    void SetEndPos(uint32_t pos) { endpos_ = pos; }
    bool GetLoop() const { return loop_ != 0; }
    void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
    int32_t GetTimes() const { return times_; }
    void SetTimes(int32_t times) { times_ = times; }
    int32_t GetCompression() const { return compression_; }
    void SetCompression(int32_t compression) { compression_ = compression; }
    uint8_t GetSC36() const { return sc36_; }
    void SetSC36(uint8_t variant) { sc36_ = variant; }
    SWcodec* GetCodec() const { return codec_; }
    void SetCodec(SWcodec* codec) { codec_ = codec; }
    bool IsPlaying() const { return playing_ != 0; }
    // Playing, and the player's current play still runs: a play that ended by itself leaves the
    // playing mark set until the sound is stopped or replaced, and this tells the two apart.
    bool IsPlayRunning() const;
    void SetPlaying(bool playing) { playing_ = playing ? 1 : 0; }
    bool IsInitialised() const { return initialised_ != 0; }
    CTvx_Sounds* GetSoundGroup() const { return group_; }
    void SetSoundGroup(CTvx_Sounds* group) { group_ = group; }
    // The world whose container tree holds the sound; set by the world's container link.
    SWsoundhost* GetWorld() const { return world_; }
    void SetWorld(SWsoundhost* world) { world_ = world; }
    // The world the sound belongs to: its sound list's, else the one its container tree gave it.
    SWsoundhost* GetOwnerWorld() const;
    SWsoundplayer* GetPlayer() const { return player_.get(); }

    // Makes a player for the file; true when there is one now, and the end position is then the
    // player's duration. False for kind 0 or no file.
    bool Init();
    // Destroys the player without going through the playing list; for owners that stopped it.
    void DestroyPlayer();
    // Sample frames of the file; 0 without a player. Never initialises.
    uint32_t GetDuration() const;
    // Initialises first when needed, then the player's position; 0 without a player.
    uint32_t GetCurPos();
    int16_t GetNumChannels() const;
    int16_t GetBitsPerSample() const;
    uint32_t GetSamplesPerSec() const;

    // A play has ended: the player's poll marks it, the sound-completion trigger takes it.
    void MarkCompletion() { completion_ = 1; }
    // Whether a play ended since the last call; the mark is cleared, so each end is seen once.
    bool GetCompletion() {
        const bool done = completion_ != 0;
        completion_ = 0;
        return done;
    }
    void ClearCompletion() { completion_ = 0; }
    // Counts a play; false (and the count starts again) when the repeat count is reached.
    bool IncCurTime();
    void ResetPlayCounter() { playcounter_ = 0; }
    CTvx_Sound* GetNext() const { return static_cast<CTvx_Sound*>(next); }

private:
    void rename_uses(const char* from, const char* to);

    uint8_t kind_ = tvx::media::kSoundNone;
    std::unique_ptr<SWsoundplayer> player_;
    tvx::Text name_;
    uint8_t playing_ = 0;
    tvx::Text filename_;
    uint32_t filesize_ = 0;
    uint32_t startpos_ = 0;
    uint32_t endpos_ = 0;
    uint8_t loop_ = 0;
    int32_t times_ = 1;
    int32_t playcounter_ = 0;
    uint8_t completion_ = 0;
    int32_t compression_ = 100;
    uint8_t sc36_ = 0;
    SWcodec* codec_ = nullptr;
    SWsoundhost* world_ = nullptr;
    uint8_t initialised_ = 0;
    CTvx_Sounds* group_ = nullptr;
};

// One sound of the playing list (borrowed).
class CTvx_SPlayNode : public SWlistnode {
public:
    explicit CTvx_SPlayNode(CTvx_Sound* sound) : sound(sound) {}
    CTvx_SPlayNode* getnext() const { return static_cast<CTvx_SPlayNode*>(next); }
    CTvx_Sound* sound;
};

class CTvx_Sounds : public SWproperties2 {
public:
    explicit CTvx_Sounds(SWsoundhost* world) : world_(world) {}
    // Stops every playing sound, discards every player and takes the sounds out of the
    // container tree before destroying them.
    ~CTvx_Sounds() override;

    SWsoundhost* GetWorld() const { return world_; }
    void SetProcessWindow(Tvx_XWindow* window) { window_ = window; }
    Tvx_XWindow* GetProcessWindow() const { return window_; }
    int32_t GenerateAlias() { return ++alias_; }

    CTvx_Sound* GetFirst() const { return static_cast<CTvx_Sound*>(sounds_.getfirst()); }
    // The first sound whose name equals the text without regard to (ASCII) case; unnamed sounds
    // are passed over.
    CTvx_Sound* FindByName(const char* name) const;
    // Appends the sound (the list owns it; a sound already listed here stays where it is), makes
    // this list its group and, when it belongs to no container tree yet, attaches it under the
    // world's engine object.
    void Add(CTvx_Sound* sound);
    // Takes the sound out of the container tree and destroys it.
    void Remove(CTvx_Sound* sound);
    // Takes the sound out of the container tree and the list without destroying it.
    void Disconnect(CTvx_Sound* sound);
    // Stops the sound, discards its player and removes it.
    void KillNode(CTvx_Sound* sound);
    // Stops every playing sound, then removes every sound.
    void Vacuum();

    // Initialises when needed, stops the sound of the same kind that plays, and starts the play;
    // false when the sound cannot be initialised or the player cannot start.
    bool Play(CTvx_Sound* sound);
    // Ends a play the sound has in the playing list; any other sound is left alone.
    void Stop(CTvx_Sound* sound);
    void StopAll();
    // Polls the player of every playing entry; ended plays stay listed until stopped or replaced.
    void StepAll();
    CTvx_SPlayNode* GetFirstPlaying() const { return static_cast<CTvx_SPlayNode*>(playing_.getfirst()); }
    CTvx_SPlayNode* GetPlaying(uint8_t kind) const;
    CTvx_SPlayNode* GetPlaying(const CTvx_Sound* sound) const;
    void AddPlaying(CTvx_Sound* sound) { playing_.add(new CTvx_SPlayNode(sound)); }
    // Cuts the sound's playing entry, if any, without touching its player.
    void RemovePlaying(CTvx_Sound* sound);
    // The sound list of the interactivity block: "7401" (a wave sound) and "7402" (a MIDI sound)
    // entries, each a new sound listed here that reads its record; other tags are skipped. True
    // at "END " (left for the caller); false at once when an entry's record fails (the sound
    // stays listed).
    bool Load(CTvx_HunkFile* file);

private:
    bool listed(const CTvx_Sound* sound) const;
    // Unlisted sound containers of the world's tree forget this list as their group.
    void forget_unlisted();
    // Ends the play of the entry's sound and drops the entry.
    void stop_entry(CTvx_SPlayNode* entry);

    Tvx_XWindow* window_ = nullptr;
    SWsoundhost* world_;
    SWlist sounds_;
    SWlist playing_;
    int32_t alias_ = 0;
};
