// Reading the events record: the event records with their trigger data, action lists, delay
// patches and properties, and the conversion of legacy timings after each event.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionChannel.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/EventHost.h"
#include "interact/events/Events.h"
#include "interact/input/Key.h"
#include "interact/input/Keyboard.h"
#include "interact/Limits.h"
#include "interact/RecordReading.h"

#include <cstdint>

using namespace tvx::interact;
using tvx::fourcc;

namespace {

constexpr uint32_t kTagEventData = fourcc("7399");
constexpr uint32_t kTagActions = fourcc("72AS");
constexpr uint32_t kTagProperties = fourcc("72PS");
constexpr uint32_t kTagJavaCallback = fourcc("7415");
constexpr uint32_t kTagDelayPatch = fourcc("7457");

// The event kind an event record's tag names; -1 for a tag that is not one.
int32_t event_kind(uint32_t tag) {
    struct Entry {
        uint32_t tag;
        int32_t kind;
    };
    static constexpr Entry kTable[] = {
        {fourcc("7300"), 0},  {fourcc("7301"), 1},  {fourcc("7302"), 2},  {fourcc("7303"), 3},
        {fourcc("7304"), 4},  {fourcc("7305"), 5},  {fourcc("7306"), 6},  {fourcc("7307"), 7},
        {fourcc("7308"), 16}, {fourcc("7309"), 17}, {fourcc("7310"), 18}, {fourcc("7311"), 19},
        {fourcc("7312"), 20}, {fourcc("7313"), 21},
    };
    for (const Entry& e : kTable)
        if (e.tag == tag) return e.kind;
    return -1;
}

// n strings, each handed to `use`; false when the count does not fit the record.
template <class Use>
bool read_names(CTvx_HunkFile* file, Use&& use) {
    int32_t n = 0;
    if (!read_count(file, n, min_string_bytes(file), tvx::interact::kMaxEventTargets)) return false;
    for (int32_t i = 0; i < n && file->IsError() == 0; ++i) {
        tvx::Text name = read_text(file);
        use(name.get());
    }
    return true;
}

CTvx_Key* find_key(SWeventhost* world, int32_t code) {
    CTvx_Keyboard* keyboard = world ? world->getkeyboard() : nullptr;
    return keyboard ? keyboard->Get(code) : nullptr;
}

// The "7399" payload into the event; false on a read error.
bool load_event_data(SWevent* event, CTvx_HunkFile* file) {
    uint32_t handle = 0;
    file->Get(handle);
    event->setid(handle);
    SWeventhost* world = event->getparent() ? event->getparent()->gethost() : nullptr;
    bool counts_fit = true;
    switch (event->gettype()) {
        case kEventTimer: {
            uint32_t period = 0;
            file->Get(period);
            event->settiming(period);
            break;
        }
        case kEventLeftClickObject:
        case kEventRightClickObject:
        case kEventMiddleClickObject:
        case kEventMotionCompletion: {
            char inorder = 0;
            file->Get(inorder);
            event->sethitsequence(inorder != 0);
            // Names not in the scene graph are dropped, so events are read after the nodes.
            counts_fit = read_names(file, [&](const char* name) { event->addhittarget(name); });
            break;
        }
        case kEventSoundCompletion:
            counts_fit = read_names(file, [&](const char* name) { event->addsoundtarget(name); });
            break;
        case kEventPropertyChange: {
            tvx::Text totest = read_text(file);
            tvx::Text tocompare = read_text(file);
            event->setpropertytotestname(totest.get());
            if (tocompare) {
                event->setpropertytocomparename(tocompare.get());
            } else {
                float value = 0.0f;
                file->Get(value);
                event->setvaluetotest(&value);
            }
            uint8_t op = 0;
            char type = 0;
            file->Get(op);
            file->Get(type);
            event->settestoperator(op);
            event->settesttype(type != 0);
            break;
        }
        case kEventKeyPress:
        case kEventKeyRelease: {
            char inorder = 0;
            file->Get(inorder);
            // The in-order flag is stored, but an in-order key event never fires: worlds were
            // authored against that.
            event->setpresssequence(inorder != 0);
            int32_t n = 0;
            counts_fit = read_count(file, n, 4, tvx::interact::kMaxEventTargets);
            for (int32_t i = 0; counts_fit && i < n && file->IsError() == 0; ++i) {
                int32_t code = 0;
                file->Get(code);
                // An unknown code stays a target that never matches.
                event->addkeytarget(find_key(world, code));
            }
            break;
        }
        case kEventLoadCompletion: {
            uint32_t type = 0;
            int32_t unused = 0;
            file->Get(type);
            file->Get(unused);
            SWloadmonitor* monitor = event->getloadmonitor();
            if (monitor) monitor->setobjtype(type);
            counts_fit = read_names(file, [&](const char* name) {
                if (monitor) monitor->add(name);
            });
            break;
        }
        default: break;
    }
    if (!counts_fit) return false;
    char initial = 0, autoreset = 0;
    file->Get(initial);
    file->Get(autoreset);
    tvx::Text name = read_text(file);
    event->setinitialstatus(initial != 0);
    event->setautoreset(autoreset != 0);
    // A fresh event has no name, so naming it renames nothing.
    event->setname(name.get());
    return file->IsError() == 0;
}

// The Java callback record into a new node of the event; false on a read error.
bool load_java_callback(SWevent* event, CTvx_HunkFile* file) {
    char applytohit = 0, wait = 0;
    int32_t id = 0, thenparent = 0, elseparent = 0, sequenceparent = 0;
    file->Get(applytohit);
    file->Get(id);
    file->Get(thenparent);
    file->Get(elseparent);
    file->Get(sequenceparent);
    file->Get(wait);
    tvx::Text javaclass = read_text(file);
    tvx::Text javamethod = read_text(file);
    auto* node = new SWjavacallbackactionnode(javaclass.get(), javamethod.get());
    // Not made by addaction, so it takes no number of the engine's: only its stored id.
    node->id = id;
    node->world = event->getparent();
    node->applytohit = applytohit != 0;
    node->thenparent = thenparent;
    node->elseparent = elseparent;
    node->sequenceparent = sequenceparent;
    node->wait = wait != 0;
    event->attachaction(node);
    event->lastloaded = node;
    return file->IsError() == 0;
}

}  // namespace

bool SWevents::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    int32_t next = 0;
    file->Get(next);
    if (file->IsError() != 0) return false;
    nextactionid_ = next;
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return event_kind(tag) >= 0; },
        [this](uint32_t tag, CTvx_HunkFile& record) {
            SWevent* event = addevent(true, event_kind(tag));
            if (!event->Load(&record)) {
                removeevent(event);
                return false;
            }
            event->ConvertOldActions();
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}

bool SWevent::Load(CTvx_HunkFile* file) {
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == kTagEventData || tag == kTagActions || tag == kTagProperties; },
        [this](uint32_t tag, CTvx_HunkFile& record) {
            if (tag == kTagEventData) return load_event_data(this, &record);
            if (tag == kTagActions) return LoadActions(&record);
            return SWproperties2::Load(&record) && record.IsError() >= 0;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}

bool SWevent::LoadActions(CTvx_HunkFile* file) {
    if (!file) return false;
    SWeventhost* world = host();
    SWactions* catalogue = world ? world->getactions() : nullptr;
    // A delay patch reaches only a node of its own list.
    lastloaded = nullptr;
    // Kind 24 has no catalogue entry either: its records are skipped like unknown tags.
    const auto kind_of = [catalogue](uint32_t tag) -> SWaction* {
        int32_t type = 0, variant = 0;
        return catalogue && action_record(tag, type, variant) ? catalogue->findaction(type) : nullptr;
    };
    const bool ended = tvx::read_tagged_records(
        file,
        [&](uint32_t tag) { return tag == kTagJavaCallback || tag == kTagDelayPatch || kind_of(tag) != nullptr; },
        [&](uint32_t tag, CTvx_HunkFile& record) {
            if (tag == kTagJavaCallback) return load_java_callback(this, &record);
            // Before the first action of the list there is nothing to patch.
            if (tag == kTagDelayPatch) return lastloaded == nullptr || lastloaded->LoadPatch(&record);
            int32_t type = 0, variant = 0;
            action_record(tag, type, variant);
            SWactionnode* node = addaction(kind_of(tag));
            const bool ok = node->Load(&record, variant);
            lastloaded = node;
            return ok;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}

void SWevent::ConvertOldActions() {
    // Old worlds stored the legacy motions per frame at 30 frames a second.
    constexpr float kFrameMs = 33.33333f;
    // Animation versions from this one on store the XYZ generators in milliseconds.
    constexpr int32_t kPerMillisecondVersion = 4000;
    SWeventhost* w = host();
    const int32_t version = w ? w->getanimationversion() : 0;
    for (SWactionnode* a = firstaction_; a; a = a->next) {
        const int32_t type = a->kind ? a->kind->gettype() : -1;
        if (type == kActionOldTranslation) {
            auto* t = dynamic_cast<SWtranslateactionnode*>(a);
            if (!t || !(float(t->period) < kFrameMs)) continue;
            if (t->period > 0) {
                // Whole frames in the period: below one frame this is 0, and the translation
                // loses its movement, as the worlds of that time saw it.
                const auto frames = float(int32_t(double(t->period) * 30.0 / 1000.0));
                t->vector = CTvx_Vector(t->vector.x * frames, t->vector.y * frames, t->vector.z * frames);
            } else if (t->repeat) {
                t->vector = CTvx_Vector(t->vector.x / 33.3f, t->vector.y / 33.3f, t->vector.z / 33.3f);
            } else {
                t->period = 33;
            }
        } else if (type == kActionOldRotation) {
            auto* r = dynamic_cast<SWrotateactionnode*>(a);
            if (r && r->period == 0 && !r->repeat) r->period = 33;
        } else if ((type == kActionRotationXYZ || type == kActionTranslationXYZ) && version < kPerMillisecondVersion) {
            auto* t = dynamic_cast<SWtransformactionnode*>(a);
            if (SWactionchannel* channel = t ? t->GetChannel() : nullptr) channel->ConvertFrameTimings(kFrameMs);
        }
    }
}
