// The world's catalogue of built-in action kinds with their procedures, made from the kinds' rows
// (interact/actions/ActionKinds.def), whose names, type ids, groups and order are those world files and
// tools know, spelling included. A kind without a procedure holds none, and the event engine
// skips it.
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "world/events/ActionProcedures.h"
#include "world/core/World.h"

#include <cstring>

namespace {

using namespace tvx::world;

// The procedure of the kind's row; none for a kind without one.
ActionProcedure procedure_of(int32_t type) {
    switch (type) {
#define TVX_ACTION_KIND(Name, type, name, group, tags, node, parameters, argument, names, merge, channel, procedure) \
    case type: return procedure;
#include "interact/actions/ActionKinds.def"
#undef TVX_ACTION_KIND
        default: return nullptr;
    }
}

}  // namespace

void SWworld::InitGroundActions() {
    using namespace tvx::interact;
    // The rows of a group follow each other; a kind without a group has no entry.
    SWactiongroup* group = nullptr;
    for (const ActionKindRow* row = action_kinds_begin(); row != action_kinds_end(); ++row) {
        if (!row->group) continue;
        if (!group || std::strcmp(group->getname(), row->group) != 0) {
            group = new SWactiongroup();
            group->setname(row->group);
            actions_->add(group);
        }
        auto* a = new SWaction();
        a->setname(row->name);
        a->settype(row->type);
        group->add(a);
        events_.setprocedure(row->type, procedure_of(row->type));
    }
}
