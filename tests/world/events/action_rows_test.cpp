// Every action kind that has a procedure, run once through the event engine against a small
// world, with the parameter and the argument its row's forms give: the procedure is handed
// exactly the alternatives the row promises (and nothing else), and the kind's own procedure
// then runs on them. An apply-to-hit run hands a text kind the clicked name and a binary kind
// nothing.
#include "anim/channels/MotionChannel.h"
#include "interact/actions/ActionCall.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "nodes/Movable.h"
#include "support/interact/ActionRig.h"
#include "world/events/ActionContext.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace tvx::interact;

// What one call carried, read while the call runs (a cloned channel is gone after it).
struct Seen {
    SWevent* event = nullptr;
    size_t argument = 0;  // the variant's alternative
    SWactionnode* node = nullptr;
    int32_t channel_type = -1;
    std::string pair_first, pair_second;
    int parts = 0;  // parameter parts set
    std::string text;
    bool key = false;
    const uint8_t* byte = nullptr;
    SWexpressionnode* expression = nullptr;
    const uint32_t* bank = nullptr;
};

tvx::world::ActionProcedure g_real = nullptr;
std::vector<Seen> g_seen;

bool observe(tvx::world::ActionContext& context, const ActionCall& call) {
    Seen s;
    s.event = call.event;
    s.argument = call.argument.index();
    s.node = call.node<SWactionnode>();
    if (SWactionchannel* c = call.channel()) s.channel_type = tvx::anim::motion_channel(c)->GetType();
    if (const ParameterPair* p = call.pair()) {
        s.pair_first = p->first ? p->first : "<none>";
        s.pair_second = p->second ? p->second : "<none>";
    }
    const ActionParameter& p = call.parameter;
    s.parts = (p.text != nullptr) + (p.key != nullptr) + (p.byte != nullptr) + (p.expression != nullptr) +
              (p.bank != nullptr);
    if (p.text) s.text = p.text;
    s.key = p.key != nullptr;
    s.byte = p.byte;
    s.expression = p.expression;
    s.bank = p.bank;
    g_seen.push_back(s);
    return g_real(context, call);
}

constexpr size_t kNothingArgument = 0, kNodeArgument = 1, kChannelArgument = 2, kPairArgument = 3;

const char* form_name(ActionArgument a) {
    switch (a) {
        case ActionArgument::kNothing: return "nothing";
        case ActionArgument::kNode: return "node";
        case ActionArgument::kLegacyNode: return "legacy node";
        case ActionArgument::kChannel: return "channel";
        case ActionArgument::kParameterPair: return "pair";
    }
    return "?";
}

bool binary(ActionParameters p) {
    return p == ActionParameters::kByte || p == ActionParameters::kExpressions || p == ActionParameters::kCursorBank;
}

TEST(ActionKindRows, EachProcedureIsHandedWhatItsRowPromisesAndRuns) {
    int ran = 0;
    for (const ActionKindRow* row = action_kinds_begin(); row != action_kinds_end(); ++row) {
        tvxtest::ActionRig rig;
        g_real = rig.world.events().getprocedure(row->type);
        if (!g_real) continue;
        ++ran;
        SCOPED_TRACE(std::string(row->name ? row->name : "?") + " (" + form_name(row->argument) + ")");
        rig.movable("Probe");
        rig.world.events().setprocedure(row->type, &observe);

        SWevent* e = rig.event(kEventWorldStep);
        SWactionnode* node = make_action_node(row->type);
        node->kind = rig.world.getactions()->findaction(row->type);
        node->id = rig.world.events().getnextactionid();
        uint8_t byte = 1;
        uint32_t bank = 7;
        SWexpressionnode* entry = nullptr;
        switch (row->parameters) {
            case ActionParameters::kTexts:
                node->addparameter(const_cast<char*>("Probe"), kParamText, true);
                if (row->argument == ActionArgument::kParameterPair)
                    node->addparameter(const_cast<char*>("_blank"), kParamText, true);
                break;
            case ActionParameters::kByte: node->addparameter(&byte, kParamByte, true); break;
            case ActionParameters::kExpressions:
                entry = rig.world.getexpressions()->add(nullptr);
                node->addparameter(entry, kParamBorrowed, false);
                break;
            case ActionParameters::kCursorBank:
                // The node holds its bank parameter from the start, as the reader fills it.
                if (SWactionparameter_node* p = node->getfirstparameter())
                    p->setcontent(&bank, kParamWord, true);
                else
                    node->addparameter(&bank, kParamWord, true);
                break;
            case ActionParameters::kNone:
            case ActionParameters::kBackground: break;
        }
        int32_t channel_type = -1;
        if (row->argument == ActionArgument::kChannel) {
            SWactionchannel* channel = rig.world.events().makeactionchannel(row->type);
            ASSERT_NE(channel, nullptr);
            channel_type = tvx::anim::motion_channel(channel)->GetType();
            static_cast<SWtransformactionnode*>(node)->SetController(channel);
        }
        e->attachaction(node);

        g_seen.clear();
        rig.world.events().executeaction(e, node, nullptr, false);
        // A sequence kind's node is walked by the engine itself; its procedure is never called.
        if (row->type == kActionSequenceActions) {
            EXPECT_TRUE(g_seen.empty());
            continue;
        }
        ASSERT_EQ(g_seen.size(), 1u);
        const Seen& s = g_seen[0];
        EXPECT_EQ(s.event, e);
        switch (row->argument) {
            case ActionArgument::kNothing: EXPECT_EQ(s.argument, kNothingArgument); break;
            case ActionArgument::kNode:
            case ActionArgument::kLegacyNode:
                EXPECT_EQ(s.argument, kNodeArgument);
                EXPECT_EQ(s.node, node);
                break;
            case ActionArgument::kChannel:
                EXPECT_EQ(s.argument, kChannelArgument);
                EXPECT_EQ(s.channel_type, channel_type);
                break;
            case ActionArgument::kParameterPair:
                EXPECT_EQ(s.argument, kPairArgument);
                EXPECT_EQ(s.pair_first, "Probe");
                EXPECT_EQ(s.pair_second, "_blank");
                break;
        }
        if (row->argument == ActionArgument::kParameterPair) {
            EXPECT_EQ(s.parts, 0);
        } else {
            switch (row->parameters) {
                case ActionParameters::kTexts: EXPECT_EQ(s.text, "Probe"); break;
                case ActionParameters::kByte:
                    ASSERT_NE(s.byte, nullptr);
                    EXPECT_EQ(*s.byte, 1);
                    break;
                case ActionParameters::kExpressions: EXPECT_EQ(s.expression, entry); break;
                case ActionParameters::kCursorBank:
                    ASSERT_NE(s.bank, nullptr);
                    EXPECT_EQ(*s.bank, 7u);
                    break;
                case ActionParameters::kNone:
                case ActionParameters::kBackground: break;
            }
            const bool has_parameter =
                row->parameters != ActionParameters::kNone && row->parameters != ActionParameters::kBackground;
            EXPECT_EQ(s.parts, has_parameter ? 1 : 0);
        }

        // Applied to the hit: the clicked name replaces the parameters of a text kind; a binary
        // kind is handed no parameter at all.
        if (row->argument == ActionArgument::kParameterPair) continue;
        node->applytohit = true;
        g_seen.clear();
        rig.world.events().executeaction(e, node, const_cast<char*>("Probe"), false);
        ASSERT_EQ(g_seen.size(), 1u);
        if (binary(row->parameters)) {
            EXPECT_EQ(g_seen[0].parts, 0);
        } else {
            EXPECT_EQ(g_seen[0].parts, 1);
            EXPECT_EQ(g_seen[0].text, "Probe");
        }
    }
    // Every kind of the catalogue has a procedure.
    EXPECT_EQ(ran, 49);
}

}  // namespace
