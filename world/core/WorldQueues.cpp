// The world's sound operation queues, the files it deletes when it goes, the mailboxes to the host
// and the Java class lookups.
#include "world/core/World.h"

#include "fileformat/io/Path.h"
#include "interact/Action.h"
#include "media/Sound.h"
#include "world/resources/JavaClass.h"
#include "world/UrlCheck.h"
#include "world/core/WorldEntries.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A mailbox hands its value over once: the caller gets the heap copy and the field is empty.
tvx::interact::Text take(tvx::interact::Text& field) { return std::exchange(field, nullptr); }

}  // namespace

void SWworld::asyninit(CTvx_Sound* sound) {
    if (sound) initqueue_.add(new asyn_i_node(sound));
}

void SWworld::asynplaysound(CTvx_Sound* sound) {
    if (sound) playqueue_.add(new asyn_i_node(sound));
}

void SWworld::asynstopsound(CTvx_Sound* sound) {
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

void SWworld::runsoundqueues() {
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

void SWworld::asynremove(CTvx_Sound* sound) {
    if (!sound) return;
    if (const char* name = sound->GetName()) {
        for (SWevent* e = getfirstevent(); e; e = e->getnext()) {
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

void SWworld::forgetsound(const CTvx_Sound* sound) {
    for (SWlist* queue : {&initqueue_, &playqueue_, &stopqueue_, &removequeue_})
        for (SWlistnode* n = queue->getfirst(); n;) {
            SWlistnode* next = n->next;
            if (static_cast<asyn_i_node*>(n)->sound == sound) queue->remove(n);
            n = next;
        }
}

void SWworld::addfiletoremove(const char* path) {
    if (path) filestoremove_.add(new TRemoveFileNode(path));
}

void SWworld::removefiletoremove(const char* path) {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        if (same(static_cast<TRemoveFileNode*>(n)->path.get(), path)) {
            filestoremove_.remove(n);
            return;
        }
}

void SWworld::cleanfilestoremove() {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        std::remove(static_cast<TRemoveFileNode*>(n)->path.get());
}

// The action that sets the URL and its target also chooses both, so a URL that may not be opened
// takes its target frame with it.
void SWworld::seturltoload(const char* url) {
    urltoload_.reset();
    urltarget_.reset();
    if (url && tvx::world::IsUrlAllowed(getbaseurl(), url, tvx::world::UrlRequest::kLink))
        urltoload_ = tvx::interact::copy_text(url);
}

tvx::interact::Text SWworld::geturltoload() { return take(urltoload_); }

void SWworld::seturltarget(const char* target) {
    urltarget_.reset();
    if (urltoload_) urltarget_ = tvx::interact::copy_text(target);
}

tvx::interact::Text SWworld::geturltarget() { return take(urltarget_); }

void SWworld::settvxtoload(const char* url) {
    tvxtoload_.reset();
    if (url && tvx::world::IsUrlAllowed(getbaseurl(), url, tvx::world::UrlRequest::kFetch))
        tvxtoload_ = tvx::interact::copy_text(url);
}

tvx::interact::Text SWworld::gettvxtoload() { return take(tvxtoload_); }

SWjavaclassnode* SWworld::getfirstjavaclass() const {
    return static_cast<SWjavaclassnode*>(javaclasses_.getfirst());
}

SWjavaclassnode* SWworld::findjavaclass(const char* name) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getname(), name)) return c;
    return nullptr;
}

SWjavaclassnode* SWworld::findjavaclassbyfilename(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path)) return c;
    return nullptr;
}

SWjavaclassnode* SWworld::findjavaclass_nopath(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path) || same(GetFileName(c->getpath()), path)) return c;
    return nullptr;
}
