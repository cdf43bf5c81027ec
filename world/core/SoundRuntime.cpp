// The world's sound operation queues and the sound list they work on.
#include "world/core/SoundRuntime.h"

#include "interact/actions/Action.h"
#include "interact/events/Events.h"
#include "media/Sound.h"
#include "world/core/TempFiles.h"
#include "world/core/ViewLock.h"
#include "world/core/WorldEntries.h"

namespace tvx::world {

SoundRuntime::SoundRuntime(SWevents& events, const std::unique_ptr<SWcodecs>& codecs,
                           const std::unique_ptr<CTvx_Object>& obj, TempFiles& files, ViewLock& lock)
    : events_(events), codecs_(codecs), obj_(obj), files_(files), lock_(lock) {}

SoundRuntime::~SoundRuntime() = default;

void SoundRuntime::createsounds() { sounds_ = std::make_unique<CTvx_Sounds>(this); }

void SoundRuntime::destroysounds() { sounds_.reset(); }

void SoundRuntime::asyninit(CTvx_Sound* sound) {
    if (sound) initqueue_.add(new asyn_i_node(sound));
}

void SoundRuntime::asynplaysound(CTvx_Sound* sound) {
    if (sound) playqueue_.add(new asyn_i_node(sound));
}

void SoundRuntime::asynstopsound(CTvx_Sound* sound) {
    if (sound) stopqueue_.add(new asyn_i_node(sound));
}

namespace {

// Takes the first entry off the queue and answers its sound; none when the queue is empty. The
// entry goes before its operation runs: removing a sound clears the queues of it.
bool pop(SWlist& queue, CTvx_Sound*& sound) {
    auto* entry = static_cast<asyn_i_node*>(queue.getfirst());
    if (!entry) return false;
    sound = entry->sound;
    queue.remove(entry);
    return true;
}

}  // namespace

void SoundRuntime::runsoundqueues() {
    CTvx_Sound* sound = nullptr;
    while (pop(removequeue_, sound))
        if (sounds_) sounds_->Remove(sound);
    while (auto* entry = static_cast<asyn_i_node*>(initqueue_.getfirst())) {
        if (!entry->sound->Init()) break;
        initqueue_.remove(entry);
    }
    while (pop(playqueue_, sound))
        if (sounds_) sounds_->Play(sound);
    while (pop(stopqueue_, sound))
        if (sounds_) sounds_->Stop(sound);
    if (sounds_) sounds_->StepAll();
    // Releasing empties the list but keeps it, so every holder of the list stays valid; the
    // queues go with the sounds, so no entry names a destroyed one.
    if (releasesounds_) {
        releasesounds_ = false;
        if (sounds_) sounds_->Vacuum();
        for (SWlist* queue : {&initqueue_, &playqueue_, &stopqueue_, &removequeue_})
            while (SWlistnode* n = queue->getfirst()) queue->remove(n);
    }
}

void SoundRuntime::asynremove(CTvx_Sound* sound) {
    if (!sound) return;
    if (const char* name = sound->GetName()) {
        for (SWevent* e = events_.getfirstevent(); e; e = e->getnext()) {
            if (e->gettype() == tvx::interact::kEventSoundCompletion) e->removesoundtarget(name);
            for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext())
                if (SWactionparameter_node* p = a->issoundaction() ? a->findtextparameter(name) : nullptr) {
                    a->parameters.remove(p);
                    break;  // one sound action per event
                }
        }
    }
    if (sounds_) sounds_->RemovePlaying(sound);
    removequeue_.add(new asyn_i_node(sound));
}

void SoundRuntime::forgetsound(const CTvx_Sound* sound) {
    for (SWlist* queue : {&initqueue_, &playqueue_, &stopqueue_, &removequeue_})
        for (SWlistnode* n = queue->getfirst(); n;) {
            SWlistnode* next = n->next;
            if (static_cast<asyn_i_node*>(n)->sound == sound) queue->remove(n);
            n = next;
        }
}

const char* SoundRuntime::gettemppath() const { return files_.gettemppath(); }

void SoundRuntime::addfiletoremove(const char* path) { files_.addfiletoremove(path); }

void SoundRuntime::getviewobjcontrol() { lock_.getviewobjcontrol(); }

void SoundRuntime::releaseviewobjcontrol() { lock_.releaseviewobjcontrol(); }

}  // namespace tvx::world
