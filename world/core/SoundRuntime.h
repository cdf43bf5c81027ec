// The world's sound runtime: the sound list and the queues of sound operations that the frame
// step works off. It is the host its sounds reach; what else they ask of the world (its events,
// codec registry, root container, temporary files and bracket) it answers from the world's parts.
#pragma once

#include "fileformat/List.h"
#include "media/SoundHost.h"

#include <memory>

class CTvx_Object;
class CTvx_Sound;
class CTvx_Sounds;
class SWcodecs;
class SWevents;

namespace tvx::world {

class TempFiles;
class ViewLock;

class SoundRuntime final : public SWsoundhost {
public:
    // The codec registry and the root container are the world's, which makes and replaces them
    // while this runtime lives.
    SoundRuntime(SWevents& events, const std::unique_ptr<SWcodecs>& codecs, const std::unique_ptr<CTvx_Object>& obj,
                 TempFiles& files, ViewLock& lock);
    ~SoundRuntime();
    SoundRuntime(const SoundRuntime&) = delete;
    SoundRuntime& operator=(const SoundRuntime&) = delete;

    // Makes the (empty) sound list / destroys it with every sound; the queues go with the sounds.
    void createsounds();
    void destroysounds();

    // The sound list; releasing the sounds empties it, so it is never none while the world lives.
    CTvx_Sounds* getsounds() const override { return sounds_.get(); }

    // Sound operations wait in their queue for the next frame step, which carries them out in the
    // order remove, initialise, play, stop. A sound may stand in a queue more than once.
    void asyninit(CTvx_Sound* sound) override;
    void asynplaysound(CTvx_Sound* sound) override;
    void asynstopsound(CTvx_Sound* sound);
    // Takes the sound out of the interactivity before the next step removes it: sound-completion
    // events stop naming it, in every event the first sound action naming it loses that
    // parameter, and its play leaves the playing list.
    void asynremove(CTvx_Sound* sound);
    // Drops every queued operation for a sound that is going away.
    void forgetsound(const CTvx_Sound* sound) override;
    // Works the queues off, once per frame step of an initialised world: removals, then
    // initialisations up to the first sound that cannot be made ready (it stays first, and the
    // sounds behind it wait for a later step), then plays, then stops, then one poll of every
    // playing sound; last, when the sounds are to be released, every sound is stopped and
    // destroyed and the queues emptied (the list itself stays).
    void runsoundqueues();
    SWlist* getinitqueue() { return &initqueue_; }
    SWlist* getplayqueue() { return &playqueue_; }
    SWlist* getstopqueue() { return &stopqueue_; }
    SWlist* getremovequeue() { return &removequeue_; }
    // Set by a stop of the simulation that releases the sounds; the next queue run takes it.
    bool getreleasesounds() const { return releasesounds_; }
    void setreleasesounds(bool on) { releasesounds_ = on; }

    // The sounds follow a renamed sound through the world's events.
    SWevents* getsoundevents() override { return &events_; }
    SWcodecs* getcodecs() override { return codecs_.get(); }
    CTvx_Object* getobj() override { return obj_.get(); }
    const char* gettemppath() const override;
    void addfiletoremove(const char* path) override;
    void getviewobjcontrol() override;
    void releaseviewobjcontrol() override;

private:
    SWevents& events_;
    const std::unique_ptr<SWcodecs>& codecs_;
    const std::unique_ptr<CTvx_Object>& obj_;
    TempFiles& files_;
    ViewLock& lock_;

    bool releasesounds_ = false;
    SWlist playqueue_;
    SWlist stopqueue_;
    SWlist initqueue_;
    SWlist removequeue_;
    // After the queues, which the sounds' destructors clear of their entries.
    std::unique_ptr<CTvx_Sounds> sounds_;
};

}  // namespace tvx::world
