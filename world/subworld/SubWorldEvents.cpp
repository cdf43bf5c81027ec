// The event stage of a sub-world merge: events and their actions renamed and re-identified,
// bound to the world's catalogue, and every reference they hold to merged objects translated
// through the instance's records.
#include "world/subworld/SubWorlds.h"

#include "anim/channels/MotionChannel.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/events/EventKinds.h"
#include "interact/events/Events.h"
#include "interact/input/Key.h"
#include "interact/input/Keyboard.h"
#include "world/core/World.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace tvx::interact;
using tvx::interact::kParamText;
using tvx::interact::kParamWord;

int32_t kind_of(const SWactionnode* a) { return a->kind ? a->kind->gettype() : -1; }

// The new name of the record whose old name is the text, or none.
const char* translated(const CTvx_SW_Nodes& records, const char* name) {
    CTvx_SW_Node* r = name ? records.Get(name) : nullptr;
    return r ? r->GetNewName() : nullptr;
}

// The action ids of one merge stage. An id stays when neither the world nor the instance's
// records hold it; otherwise it becomes the smallest value from 1 that neither holds, as walking
// the candidates 1, 2, 3 ... would find. The taken ids only grow while the stage runs, so that
// smallest value never moves back, and the search goes on from where the last one ended.
class FreeActionIds {
public:
    FreeActionIds(const SWevents& world, const std::unordered_set<uint32_t>& records)
        : world_(world), records_(records) {}

    uint32_t reidentify(uint32_t id) {
        if (!world_.hasactionid(int32_t(id)) && !records_.count(id)) return id;
        std::optional<uint32_t> candidate = world_.firstfreeactionid(from_);
        while (candidate && records_.count(*candidate))
            candidate = *candidate == UINT32_MAX ? std::nullopt : world_.firstfreeactionid(*candidate + 1);
        // With every value taken the walk would end on its last candidate.
        const uint32_t free = candidate.value_or(UINT32_MAX);
        // The id is the instance's from now on: the next search starts past it.
        from_ = free == UINT32_MAX ? free : free + 1;
        return free;
    }

private:
    const SWevents& world_;
    const std::unordered_set<uint32_t>& records_;
    uint32_t from_ = 1;
};

// The same for event handles, which the world looks up one at a time: the search steps over the
// taken values from where the last one ended, so a stage steps over each at most once.
template <class Taken>
uint32_t next_free_handle(uint32_t id, uint32_t& from, Taken&& taken) {
    if (!taken(id)) return id;
    uint32_t candidate = from;
    while (taken(candidate) && candidate != UINT32_MAX) ++candidate;
    from = candidate == UINT32_MAX ? candidate : candidate + 1;
    return candidate;
}

void translate_names(SWlist* names, const CTvx_SW_Nodes& records) {
    if (!names) return;
    for (SWlistnode* n = names->getfirst(); n; n = n->next) {
        auto* target = static_cast<totest_node*>(n);
        if (const char* name = translated(records, target->name.get())) target->name = tvx::copy_text(name);
    }
}

}  // namespace

void CTvx_SubWorlds::MergeEvents(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    SWactions* catalogue = world_->getactions();
    SWevents& events = world_->events();

    // What the instance's records hold already, for the look-ups the renaming makes at every
    // candidate: the world answers through its index, the records through these sets.
    std::unordered_set<std::string> eventnames;
    std::unordered_set<uint32_t> eventids, actionids;
    for (CTvx_SW_Node* r = instance->events.GetFirst(); r; r = r->GetNext()) {
        eventnames.insert(r->GetNewName());
        eventids.insert(r->GetNewID());
    }
    // The first action record of each old id, for the parent ids of pass 2.
    std::unordered_map<uint32_t, const CTvx_SW_Node*> byoldid;
    for (CTvx_SW_Node* r = instance->actions.GetFirst(); r; r = r->GetNext()) {
        actionids.insert(r->GetNewID());
        byoldid.emplace(r->GetOldID(), r);
    }
    FreeActionIds freeids(events, actionids);
    uint32_t freehandle = 1;
    // Each event's record of this stage, for its new name in pass 2.
    std::unordered_map<const SWevent*, const CTvx_SW_Node*> eventrecords;

    // Pass 1: names, handles, catalogue kinds and action ids.
    for (SWevent* e = temporary->events().getfirstevent(); e; e = e->getnext()) {
        auto record = std::make_unique<CTvx_SW_EventNode>(e);
        record->SetOldName(e->getname());
        // The event takes its new name in pass 2, once it has left the temporary world.
        if (e->getname())
            while (events.getevent(record->GetNewName()) || eventnames.count(record->GetNewName()))
                if (!record->ChangeNewName()) break;
        record->SetOldID(e->getid());
        record->SetNewID(next_free_handle(record->GetOldID(), freehandle, [&](uint32_t id) {
            return events.geteventbyid(id) != nullptr || eventids.count(id) != 0;
        }));
        e->setid(record->GetNewID());
        eventnames.insert(record->GetNewName());
        eventids.insert(record->GetNewID());
        eventrecords.emplace(e, record.get());
        instance->events.Add(record.release());

        for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext()) {
            // The temporary world's catalogue goes with it; callbacks carry their own kind.
            if (a->kind && a->kind->gettype() != SWjavacallbackactionnode::kType)
                a->kind = catalogue ? catalogue->findaction(a->kind->gettype()) : nullptr;
            auto action = std::make_unique<CTvx_SW_ActionNode>(a);
            action->SetOldID(uint32_t(int32_t(a->id)));
            action->SetNewID(freeids.reidentify(action->GetOldID()));
            a->id = int32_t(action->GetNewID());
            actionids.insert(action->GetNewID());
            byoldid.emplace(action->GetOldID(), action.get());
            if (auto* transform = dynamic_cast<SWtransformactionnode*>(a))
                if (CTvx_MotionChannel* channel = tvx::anim::motion_channel(transform->GetChannel())) channel->SetActionID(a->id);
            instance->actions.Add(action.release());
        }
    }

    // Pass 2: references translated, then each event joins the world.
    CTvx_Keyboard* keys = world_->getkeyboard();
    while (SWevent* e = temporary->events().getfirstevent()) {
        // Handles and property names resolve in the sub-world, where they were written.
        if (e->gettype() == tvx::interact::kEventPropertyChange) {
            e->getpropertytotest();
            e->getpropertytocompare();
        }
        for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext())
            if (auto* conditional = dynamic_cast<SWconditionalactionnode*>(a)) {
                conditional->getproptotest();
                conditional->getproptocomparewith();
            }
        temporary->events().disconnectevent(e);
        // Renamed outside any event list, so that the event actions naming it keep their texts.
        e->setparent(nullptr);
        if (auto found = eventrecords.find(e); found != eventrecords.end()) {
            const char* name = found->second->GetNewName();
            if (e->getname() && std::strcmp(name, e->getname()) != 0) e->setname(name);
        }

        const EventKindRow* event_row = event_kind(e->gettype());
        switch (event_row ? event_row->targets : EventTargets::kNothing) {
            case EventTargets::kNodes: translate_names(e->gethittargets(), instance->scenegraphnodes); break;
            case EventTargets::kSounds: translate_names(e->getsoundtargets(), instance->sounds); break;
            case EventTargets::kKeys:
                // Each key is the world's key of the same name; a target without a key stays one.
                if (SWlist* targets = e->getkeytargets())
                    for (SWlistnode* n = targets->getfirst(); n; n = n->next) {
                        auto* target = static_cast<keytotest_node*>(n);
                        if (target->key) target->key = keys ? keys->Get(target->key->GetName()) : nullptr;
                    }
                break;
            case EventTargets::kNothing: break;
        }

        for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext()) {
            for (int32_t* parent : {&a->thenparent, &a->elseparent, &a->sequenceparent})
                if (*parent != -1)
                    if (auto found = byoldid.find(uint32_t(*parent)); found != byoldid.end())
                        *parent = int32_t(found->second->GetNewID());

            const int32_t kind = kind_of(a);
            const CTvx_SW_Nodes* records = nullptr;
            const ActionKindRow* row = action_kind(kind);
            switch (row ? row->names : ActionNames::kNothing) {
                case ActionNames::kNodes: records = &instance->scenegraphnodes; break;
                case ActionNames::kSounds: records = &instance->sounds; break;
                case ActionNames::kSubWorlds: records = &instance->subworlds; break;
                case ActionNames::kMaterials: records = &instance->materials; break;
                case ActionNames::kEvents: case ActionNames::kNothing: break;
            }
            if (records)
                for (auto* p = a->getfirstparameter(); p; p = static_cast<SWactionparameter_node*>(p->next))
                    if (const char* name = translated(*records, static_cast<const char*>(p->getcontent(kParamText)))) {
                        std::string copy = name;
                        p->setcontent(copy.data(), kParamText, true);
                    }
            switch (row ? row->merge : ActionMerge::kNothing) {
                case ActionMerge::kChannelTarget:
                    if (auto* transform = dynamic_cast<SWtransformactionnode*>(a))
                        if (CTvx_MotionChannel* channel = tvx::anim::motion_channel(transform->GetChannel()))
                            if (const char* name = translated(instance->scenegraphnodes, channel->GetTargetFrameName()))
                                channel->SetTargetFrameName(std::string(name).c_str());
                    break;
                case ActionMerge::kRootName:
                    if (auto* load = dynamic_cast<SWimportzoactionnode*>(a))
                        if (const char* name = translated(instance->scenegraphnodes, load->getrootname()))
                            load->setrootname(std::string(name).c_str());
                    break;
                case ActionMerge::kNothing: break;
            }
            // A cursor bank's handle is the sprite bank merged under a new id.
            if (row && row->parameters == ActionParameters::kCursorBank)
                if (auto* p = a->getfirstparameter())
                    if (auto* handle = static_cast<uint32_t*>(p->getcontent(kParamWord)))
                        if (CTvx_SW_Node* r = instance->sprites.Get(*handle)) {
                            uint32_t id = r->GetNewID();
                            p->setcontent(&id, kParamWord, true);
                        }
        }
        world_->events().addevent(e);
    }
}
