// The interactivity block's reader: the table of sub-records, each with its owner, whether it
// raises the world's initialised flag, and the rule by which it fails.
#include "world/core/SimulationInterface.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/Handles.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"
#include "media/Sound.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "world/nodes/Hotspot.h"
#include "world/nodes/NamedSelection.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/ToolTips.h"
#include "world/core/World.h"

#include <array>
#include <memory>

TVX_CONTAINER_FACTORY(SWsimulationinterface, "SMTN");

namespace {

// One row: reads the sub-record's payload and answers whether the block may go on.
struct Row {
    uint32_t tag;
    bool raises_initialised;
    bool (*read)(SWworld& world, CTvx_HunkFile& sub);
};

// The stored handle counter. It only ever raises the process-wide counter: a second world (or a
// sub-world's temporary one) must not rewind it under handles that are alive.
bool read_handle_counter(SWworld&, CTvx_HunkFile& sub) {
    uint32_t value = 0;
    sub.Get(value);
    if (sub.IsError() != 0) return false;
    sethandlecounter(value);
    return true;
}

// These fail on the reader's status, whatever their owner answered.
bool read_object_properties(SWworld& world, CTvx_HunkFile& sub) {
    world.LoadObjectProperties(&sub);
    return sub.IsError() == 0;
}

bool read_expressions(SWworld& world, CTvx_HunkFile& sub) {
    world.getexpressions()->Load(&sub);
    return sub.IsError() == 0;
}

bool read_sub_motions(SWworld& world, CTvx_HunkFile& sub) { return world.getrootnode()->LoadSubMotions(&sub); }

bool read_events(SWworld& world, CTvx_HunkFile& sub) {
    if (!world.events().Load(&sub)) return false;
    if (CTvx_CloneManager* clones = world.getclonemanager()) clones->Shake();
    return true;
}

// A tooltip joins the list only when its record could be read.
bool read_tooltip(SWworld& world, CTvx_HunkFile& sub) {
    auto tip = std::make_unique<CTvx_ToolTip>();
    if (CTvx_Object* root = world.getobj()) tip->SetBudget(root->GetBudget());
    if (!tip->Load(&sub)) return false;
    world.gettooltips()->Add(tip.release());
    return true;
}

bool read_sounds(SWworld& world, CTvx_HunkFile& sub) { return world.getsounds()->Load(&sub); }

// A temporary world reads its resources past: they are never merged, and files of its own could
// overwrite, or on its teardown delete, those of the world that shares its folder.
bool read_resources(SWworld& world, CTvx_HunkFile& sub) {
    if (world.istemporary()) return true;
    return world.getresources()->Load(&sub);
}

// A new definition keeps its free "World<n>" name until its record names it; it stays in the
// list when its record fails.
bool read_subworld(SWworld& world, CTvx_HunkFile& sub) {
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    return subworlds && subworlds->Add()->Load(&sub);
}

bool read_java_classes(SWworld& world, CTvx_HunkFile& sub) { return world.LoadJavaClasses(&sub); }

bool read_sprites(SWworld& world, CTvx_HunkFile& sub) {
    CTvx_Sprites* sprites = world.getsprites();
    if (CTvx_Object* root = world.getobj()) sprites->SetBudget(root->GetBudget());
    return sprites->Load(&sub);
}

// A hotspot or named selection joins the scene graph whatever its reader made of the payload.
bool read_hotspot(SWworld& world, CTvx_HunkFile& sub) {
    auto* hotspot = new SWhotspot();
    if (CTvx_Object* root = world.getobj()) hotspot->SetBudget(root->GetBudget());
    hotspot->Load(&sub);
    hotspot->SWnode::add(world.getrootnode());
    return true;
}

bool read_named_selection(SWworld& world, CTvx_HunkFile& sub) {
    auto* selection = new SWnamedselection();
    selection->Load(&world, &sub);
    // The tree placement: the selection's own add would make the root a member.
    selection->SWnode::add(world.getrootnode());
    return true;
}

using tvx::fourcc;

// In the order of the format's table.
constexpr std::array kRows = {
    Row{fourcc("SMNH"), true, read_handle_counter},
    Row{fourcc("SMOP"), true, read_object_properties},
    Row{fourcc("72EX"), false, read_expressions},
    Row{fourcc("SMBK"), true, read_sub_motions},
    Row{fourcc("72ES"), false, read_events},
    Row{fourcc("WRLD"), true, read_subworld},
    Row{fourcc("TTIP"), true, read_tooltip},
    Row{fourcc("7400"), true, read_sounds},
    Row{fourcc("7600"), true, read_resources},
    Row{fourcc("SMJC"), true, read_java_classes},
    Row{fourcc("72SS"), true, read_sprites},
    Row{fourcc("TXHS"), true, read_hotspot},
    Row{fourcc("NSCN"), false, read_named_selection},
};

const Row* find_row(uint32_t tag) {
    for (const Row& row : kRows)
        if (row.tag == tag) return &row;
    return nullptr;
}

}  // namespace

SWsimulationinterface::SWsimulationinterface() {
    AddID(fourcc("SMTN"));
    SetSaveable(false);
    SetPriority(170);
}

SWsimulationinterface::~SWsimulationinterface() = default;

bool SWsimulationinterface::Load(CTvx_HunkFile* file) {
    // Outside a world's tree no motion link gave the block its world: the payload is left to
    // the caller to skip.
    if (!file || !world_) return false;
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return find_row(tag) != nullptr; },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            const Row* row = find_row(tag);
            if (row->raises_initialised) world_->setinitialised();
            return row->read(*world_, sub);
        });
}
