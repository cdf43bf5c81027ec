// The world's sounds: names and the uses that follow a rename, files and kinds, players, and the
// sound list with its playing list.
#include "media/Sound.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"
#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "interact/events/Events.h"
#include "media/SoundHost.h"
#include "mediadecode/Codec.h"
#include "scene/Object.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compared byte by byte in ASCII, so that no locale changes which sound a name finds.
bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The kind a file name's last three characters give.
uint8_t kind_of(const char* path) {
    const size_t n = std::strlen(path);
    if (n < 3) return tvx::media::kSoundNone;
    const char ext[3] = {lower(path[n - 3]), lower(path[n - 2]), lower(path[n - 1])};
    if (std::memcmp(ext, "wav", 3) == 0) return kSoundWave;
    if (std::memcmp(ext, "mid", 3) == 0) return kSoundMidi;
    return tvx::media::kSoundNone;
}

uint32_t file_size(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    long end = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    std::fclose(f);
    return end > 0 ? static_cast<uint32_t>(end) : 0;
}

}  // namespace

TVX_CONTAINER_FACTORY(CTvx_Sound, "7403");

CTvx_Sound::CTvx_Sound() : player_(std::make_unique<SWsoundplayer>(this)) {
    AddID(tvx::fourcc("7403"));
    SetSaveable(true);
    SetPriority(171);
}

CTvx_Sound::CTvx_Sound(const char* name) : CTvx_Sound() { name_ = tvx::copy_text(name); }

CTvx_Sound::~CTvx_Sound() {
    if (initialised_ && playing_ && group_) group_->Stop(this);
    // A play that was taken off the playing list without being stopped (a sound on its way out)
    // ends here, or it would run on with nobody left to stop it.
    if (SWsounder* s = player_->getsounder(); s && playing_) s->stop();
    // A sound destroyed in any other way must not leave an entry or a queued operation behind.
    if (group_) group_->RemovePlaying(this);
    if (SWsoundhost* world = GetOwnerWorld()) world->forgetsound(this);
    player_.reset();
}

SWsoundhost* CTvx_Sound::GetOwnerWorld() const {
    if (group_ && group_->GetWorld()) return group_->GetWorld();
    return world_;
}

void CTvx_Sound::SetName(const char* name) {
    tvx::Text fresh = tvx::copy_text(name);
    if (name_ && fresh) rename_uses(name_.get(), fresh.get());
    name_ = std::move(fresh);
}

void CTvx_Sound::rename_uses(const char* from, const char* to) {
    SWsoundhost* world = GetOwnerWorld();
    if (!world) return;
    for (SWevent* e = world->getsoundevents()->getfirstevent(); e; e = e->getnext()) {
        if (e->gettype() == tvx::interact::kEventSoundCompletion && e->getsoundtargets()) {
            for (SWlistnode* n = e->getsoundtargets()->getfirst(); n; n = n->next)
                if (same(static_cast<soundtotest_node*>(n)->name.get(), from)) {
                    e->removesoundtarget(from);
                    e->addsoundtarget(to);
                    break;
                }
        }
        for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext()) {
            if (!a->issoundaction()) continue;
            if (SWactionparameter_node* p = a->findtextparameter(from)) {
                a->parameters.remove(p);
                a->addparameter(const_cast<char*>(to), tvx::interact::kParamText, true);
            }
        }
    }
}

void CTvx_Sound::SetFilename(const char* path) {
    if (initialised_) {
        if (playing_ && group_) group_->Stop(this);
        playing_ = 0;
        DestroyPlayer();
    }
    filename_.reset();
    filesize_ = 0;
    kind_ = tvx::media::kSoundNone;
    if (!path) return;
    filesize_ = file_size(path);
    filename_ = tvx::copy_text(path);
    kind_ = kind_of(path);
}

bool CTvx_Sound::Init() {
    if (kind_ == tvx::media::kSoundNone || !filename_) {
        initialised_ = 0;
        return false;
    }
    // A new player replaces one that may be playing: end that play first, or it would run on
    // with nobody left to stop it.
    if (initialised_ && group_ && group_->GetPlaying(this)) group_->Stop(this);
    player_->destroysounder();
    player_->setsounder(player_->createsounder(filename_.get(), static_cast<SWsoundtype>(kind_)));
    if (SWsounder* s = player_->getsounder()) {
        endpos_ = s->getduration();
        initialised_ = 1;
        return true;
    }
    initialised_ = 0;
    return false;
}

void CTvx_Sound::DestroyPlayer() {
    player_->destroysounder();
    initialised_ = 0;
}

bool CTvx_Sound::IsPlayRunning() const {
    SWsounder* s = player_->getsounder();
    return playing_ && s && s->isrunning();
}

bool CTvx_Sound::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    using tvx::fourcc;
    SWsoundhost* world = group_ ? group_->GetWorld() : nullptr;
    SWcodecs* codecs = world ? world->getcodecs() : nullptr;
    const bool ended = tvx::walk_records(file, [&](uint32_t tag) {
        if (codecs && codecs->loadfilter(tag, file, SWcodecTarget::of(this)))
            return file->IsError() != 0 ? tvx::RecordStep::Stop : tvx::RecordStep::Read;
        if (tag == fourcc("7404")) {
            if (codecs) group_->Add(this);
            file->SkipType();
            CTvx_HunkFile sub(file);
            uint8_t kind = 0;
            sub.Get(kind);
            kind_ = kind;
            return tvx::RecordStep::Read;
        }
        if (tag == fourcc("72PS")) {
            file->SkipType();
            CTvx_HunkFile sub(file);
            return SWproperties2::Load(&sub) ? tvx::RecordStep::Read : tvx::RecordStep::Stop;
        }
        return tvx::RecordStep::Skip;
    });
    // The list reads on only while the reader is clean, its own end reached included.
    return ended && file->IsError() == 0 && codecs != nullptr;
}

uint32_t CTvx_Sound::GetDuration() const {
    SWsounder* s = player_->getsounder();
    return s ? s->getduration() : 0;
}

uint32_t CTvx_Sound::GetCurPos() {
    if (!initialised_) Init();
    SWsounder* s = player_->getsounder();
    return s ? s->getcurrentposition() : 0;
}

int16_t CTvx_Sound::GetNumChannels() const {
    SWsounder* s = player_->getsounder();
    return s ? s->getnumchannels() : 0;
}

int16_t CTvx_Sound::GetBitsPerSample() const {
    SWsounder* s = player_->getsounder();
    return s ? s->getbitspersample() : 0;
}

uint32_t CTvx_Sound::GetSamplesPerSec() const {
    SWsounder* s = player_->getsounder();
    return s ? s->getsamplespersec() : 0;
}

bool CTvx_Sound::IncCurTime() {
    if (++playcounter_ >= times_) {
        playcounter_ = 0;
        return false;
    }
    return true;
}

CTvx_Sounds::~CTvx_Sounds() {
    while (CTvx_SPlayNode* entry = GetFirstPlaying()) Stop(entry->sound);
    for (CTvx_Sound* s = GetFirst(); s; s = s->GetNext()) {
        if (s->IsInitialised()) s->DestroyPlayer();
        s->CTvx_Container::Disconnect();
    }
    forget_unlisted();
    // Destroyed here, while the playing list they look into still exists.
    while (SWlistnode* n = sounds_.getfirst()) sounds_.remove(n);
}

void CTvx_Sounds::forget_unlisted() {
    CTvx_Object* root = world_ ? world_->getobj() : nullptr;
    if (!root) return;
    // A sound container learns its group from the container link before its record is read; one
    // whose record never registered it is not listed here, and it outlives this list in the
    // world's tree. It must not keep pointing at the list. Called once the listed sounds have
    // left the tree.
    std::vector<CTvx_Container*> pending{root};
    while (!pending.empty()) {
        CTvx_Container* c = pending.back();
        pending.pop_back();
        // The listed sounds have left the tree already.
        if (c->HasID(tvx::fourcc("7403")))
            if (auto* sound = dynamic_cast<CTvx_Sound*>(c); sound && sound->GetSoundGroup() == this)
                sound->SetSoundGroup(nullptr);
        for (CTvx_Container* k = c->GetChild(); k; k = k->GetNext()) pending.push_back(k);
        for (CTvx_Container* k = c->GetAttached(); k; k = k->GetNext()) pending.push_back(k);
    }
}

bool CTvx_Sounds::listed(const CTvx_Sound* sound) const {
    for (CTvx_Sound* s = GetFirst(); s; s = s->GetNext())
        if (s == sound) return true;
    return false;
}

CTvx_Sound* CTvx_Sounds::FindByName(const char* name) const {
    if (!name) return nullptr;
    for (CTvx_Sound* s = GetFirst(); s; s = s->GetNext())
        if (s->GetName() && equal_ignoring_case(s->GetName(), name)) return s;
    return nullptr;
}

void CTvx_Sounds::Add(CTvx_Sound* sound) {
    if (!sound) return;
    SWsoundhost::ViewControl access(world_);
    // A sound registers once: a second registration (a record that names its sound twice)
    // would link it into the list twice.
    if (CTvx_Sounds* old = sound->GetSoundGroup(); old && old != this && old->listed(sound)) old->sounds_.cut(sound);
    if (!listed(sound)) sounds_.add(sound);
    sound->SetSoundGroup(this);
    if (!sound->GetWorld() && !sound->GetParent() && world_ && world_->getobj()) world_->getobj()->AddChild(sound);
}

void CTvx_Sounds::Remove(CTvx_Sound* sound) {
    if (!sound || !listed(sound)) return;
    SWsoundhost::ViewControl access(world_);
    sound->CTvx_Container::Disconnect();
    sounds_.remove(sound);
}

void CTvx_Sounds::Disconnect(CTvx_Sound* sound) {
    if (!sound || !listed(sound)) return;
    SWsoundhost::ViewControl access(world_);
    sound->CTvx_Container::Disconnect();
    sounds_.cut(sound);
}

void CTvx_Sounds::KillNode(CTvx_Sound* sound) {
    if (!sound) return;
    if (GetPlaying(sound)) Stop(sound);
    if (sound->IsInitialised()) sound->DestroyPlayer();
    Remove(sound);
}

void CTvx_Sounds::Vacuum() {
    while (CTvx_SPlayNode* entry = GetFirstPlaying()) Stop(entry->sound);
    while (CTvx_Sound* s = GetFirst()) {
        if (s->IsInitialised()) s->DestroyPlayer();
        Remove(s);
    }
}

bool CTvx_Sounds::Play(CTvx_Sound* sound) {
    if (!sound) return false;
    if (!sound->IsInitialised()) sound->Init();
    if (!sound->IsInitialised()) return false;
    if (CTvx_SPlayNode* other = GetPlaying(sound->GetType())) {
        if (SWsounder* s = other->sound->GetPlayer()->getsounder()) s->stop();
        playing_.remove(other);
    }
    sound->ClearCompletion();
    SWsounder* s = sound->GetPlayer()->getsounder();
    if (!s || !s->play(sound->GetStartPos(), sound->GetEndPos())) return false;
    sound->SetPlaying(true);
    AddPlaying(sound);
    return true;
}

void CTvx_Sounds::stop_entry(CTvx_SPlayNode* entry) {
    CTvx_Sound* sound = entry->sound;
    if (SWsounder* s = sound->GetPlayer()->getsounder()) s->stop();
    sound->SetPlaying(false);
    playing_.remove(entry);
}

void CTvx_Sounds::Stop(CTvx_Sound* sound) {
    CTvx_SPlayNode* entry = GetPlaying(sound);
    if (!entry) return;
    sound->ResetPlayCounter();
    sound->ClearCompletion();
    stop_entry(entry);
}

void CTvx_Sounds::StopAll() {
    while (CTvx_SPlayNode* entry = GetFirstPlaying()) stop_entry(entry);
}

void CTvx_Sounds::StepAll() {
    for (CTvx_SPlayNode* entry = GetFirstPlaying(); entry;) {
        CTvx_SPlayNode* next = entry->getnext();
        if (SWsounder* s = entry->sound->GetPlayer()->getsounder()) s->step();
        entry = next;
    }
}

bool CTvx_Sounds::Load(CTvx_HunkFile* file) {
    using tvx::fourcc;
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7401") || tag == fourcc("7402"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            auto* sound = new CTvx_Sound();
            Add(sound);
            sound->SetType(tag == fourcc("7401") ? kSoundWave : kSoundMidi);
            return sound->Load(&sub);
        });
}

CTvx_SPlayNode* CTvx_Sounds::GetPlaying(uint8_t kind) const {
    for (CTvx_SPlayNode* e = GetFirstPlaying(); e; e = e->getnext())
        if (e->sound->GetType() == kind) return e;
    return nullptr;
}

CTvx_SPlayNode* CTvx_Sounds::GetPlaying(const CTvx_Sound* sound) const {
    for (CTvx_SPlayNode* e = GetFirstPlaying(); e; e = e->getnext())
        if (e->sound == sound) return e;
    return nullptr;
}

void CTvx_Sounds::RemovePlaying(CTvx_Sound* sound) {
    if (CTvx_SPlayNode* e = GetPlaying(sound)) playing_.remove(e);
}
