// Reading one action record into its node: the common part, the parameters by kind (with the
// background data of the set-background kind), the kind's tail through its node class, and the
// delay patch.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/EventHost.h"
#include "interact/events/Events.h"
#include "interact/expressions/Expression.h"
#include "interact/Limits.h"
#include "interact/RecordReading.h"
#include "scene/textures/TexPROC.h"

#include <memory>

using namespace tvx::interact;
using tvx::fourcc;

namespace {

// Above this file version (decimal) the background data is a list of sub-records instead of one
// colour word.
constexpr uint32_t kVersionBackgroundRecords = 929;

uint32_t load_version(const SWactionnode* node) {
    SWeventhost* world = node->world ? node->world->gethost() : nullptr;
    return world ? world->GetLoadFileVersion() : 0;
}

// A colour word 0x00RRGGBB as three floats, each channel byte scaled by 1/255.
void set_colour(float out[3], uint32_t word) {
    constexpr float kScale = 1.0f / 255.0f;
    out[0] = float((word >> 16) & 0xFF) * kScale;
    out[1] = float((word >> 8) & 0xFF) * kScale;
    out[2] = float(word & 0xFF) * kScale;
}

// The set-background kind's data; false when its procedural texture does not load.
bool load_background(SWsetbackgroundactionnode* node, CTvx_HunkFile* file, uint32_t version) {
    if (version <= kVersionBackgroundRecords) {
        uint32_t colour = 0;
        file->Get(colour);
        set_colour(node->color, colour);
        return true;
    }
    // Every tag is taken; a record of no known tag is passed over by closing its view.
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t) { return true; },
        [node](uint32_t tag, CTvx_HunkFile& record) {
            if (tag == fourcc("BGTN")) {
                node->SetTextureName(read_text(&record).get());
            } else if (tag == fourcc("CIPR")) {
                auto texture = std::make_unique<CTvx_TexPROC>();
                // Held by the action, outside the world's tree: it is given the world's budget.
                SWeventhost* host = node->world != nullptr ? node->world->gethost() : nullptr;
                if (auto budget = host != nullptr ? host->getbudget() : nullptr) texture->SetBudget(std::move(budget));
                if (!texture->Load(&record)) return false;
                texture->Update();
                node->SetOwnedTexture(texture.release());
            } else if (tag == fourcc("BGBS")) {
                uint32_t colour = 0;
                record.Get(colour);
                record.Get(node->mode);
                set_colour(node->color, colour);
            }
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}

// The parameter part of every kind without one of its own: n texts, the empty ones dropped.
bool load_texts(SWactionnode* node, CTvx_HunkFile* file) {
    int32_t n = 0;
    if (!read_count(file, n, min_string_bytes(file), tvx::interact::kMaxActionParameters)) return false;
    for (int32_t i = 0; i < n && file->IsError() == 0; ++i) {
        const tvx::Text text = read_text(file);
        if (text && text[0] != 0) node->addparameter(text.get(), kParamText, true);
    }
    return true;
}

// Expression handles: each one found becomes a borrowed parameter.
bool load_expressions(SWactionnode* node, CTvx_HunkFile* file) {
    int32_t n = 0;
    if (!read_count(file, n, 4, tvx::interact::kMaxActionParameters)) return false;
    SWeventhost* world = node->world ? node->world->gethost() : nullptr;
    for (int32_t i = 0; i < n && file->IsError() == 0; ++i) {
        uint32_t handle = 0;
        file->Get(handle);
        // Only expressions read before the events bind.
        if (SWexpressionnode* e = world ? world->getexpressions()->findbyhandle(handle) : nullptr)
            node->addparameter(e, kParamBorrowed, false);
    }
    return true;
}

// The parameter part by kind; false when a count does not fit or the background fails.
bool load_parameters(SWactionnode* node, int32_t type, CTvx_HunkFile* file) {
    const ActionKindRow* row = action_kind(type);
    switch (row ? row->parameters : ActionParameters::kTexts) {
        case ActionParameters::kNone: return true;
        case ActionParameters::kBackground:
            if (auto* b = dynamic_cast<SWsetbackgroundactionnode*>(node)) return load_background(b, file, load_version(node));
            return true;
        case ActionParameters::kByte: {
            uint8_t byte = 0;
            file->Get(byte);
            node->addparameter(&byte, kParamByte, true);
            return true;
        }
        case ActionParameters::kExpressions: return load_expressions(node, file);
        case ActionParameters::kCursorBank: {
            uint32_t bank = 0;
            file->Get(bank);
            if (SWactionparameter_node* p = node->getfirstparameter())
                p->setcontent(&bank, kParamWord, true);
            else
                node->addparameter(&bank, kParamWord, true);
            return true;
        }
        case ActionParameters::kTexts: break;
    }
    return load_texts(node, file);
}

}  // namespace

bool SWactionnode::Load(CTvx_HunkFile* file, int32_t variant) {
    if (!file) return false;
    applytohit = read_flag(file);
    int32_t stored = id;
    file->Get(stored);
    id = stored;
    file->Get(thenparent);
    file->Get(elseparent);
    file->Get(sequenceparent);
    wait = read_flag(file);
    const int32_t type = kind ? kind->gettype() : -1;
    if (!load_parameters(this, type, file)) return false;
    if (!ReadTail(file, variant, load_version(this))) return false;
    return file->IsError() == 0;
}

bool SWactionnode::LoadPatch(CTvx_HunkFile* file) {
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7458"); },
        [this](uint32_t, CTvx_HunkFile& record) {
            double d = 0.0;
            // Stored as read: a negative delay is kept, and the engine never runs it.
            record.Get(d);
            if (record.IsError() == 0) delay = d;
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}
