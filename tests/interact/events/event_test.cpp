// Events and the event list: kinds and their trigger data, status and signal under a set clock,
// targets, the lazily resolved property test, the action chain, and renaming and removing
// events with the event actions that name them.
#include "fileformat/Timer.h"
#include "interact/actions/Action.h"
#include "interact/events/Events.h"
#include "interact/input/Key.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvx::interact;

// The time that test_clock reports. SetUp does not reset it, so a test that checks times has to
// set it first.
uint32_t g_now = 0;
uint32_t test_clock() { return g_now; }

// Each test gets a fresh world with the nodes Door and Lamp under its root, plus two action kinds
// that the action() helper attaches to events.
class EventWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // SetClock hands back the clock it replaces. TearDown puts that one back, otherwise later
        // tests in the same program would still read g_now.
        previous_clock = CTvx_Timer::SetClock(&test_clock);
        for (const char* name : {"Door", "Lamp"}) {
            auto* n = new SWnode();
            n->setname(name);
            n->add(world.getrootnode());
        }
        door = world.getrootnode()->findbyname("Door");
        // Kind 12 marks actions whose text parameters name events, so renaming or removing an
        // event edits them. Kind 40 is the control: its parameters must stay as they are even when
        // the text matches.
        event_action.settype(12);
        plain_action.settype(40);
    }
    void TearDown() override { CTvx_Timer::SetClock(previous_clock); }

    // An action node of the kind with one text parameter per text.
    SWactionnode* action(SWevent* e, SWaction* kind, std::vector<const char*> texts, int32_t id = -1) {
        auto* a = new SWactionnode();
        a->kind = kind;
        // A negative id draws the next one from the world's counter. Tests that compare whole
        // chains pass fixed ids, so their expected lists do not depend on the counter.
        a->id = id < 0 ? world.events().getnextactionid() : id;
        for (const char* t : texts) a->addparameter(const_cast<char*>(t), kParamText, true);
        e->attachaction(a);
        return a;
    }
    // Reads the parameters in list order. Every parameter must be text: getcontent returns null
    // for another type, and a std::string must not be built from null.
    static std::vector<std::string> texts(SWactionnode* a) {
        std::vector<std::string> out;
        for (SWlistnode* n = a->parameters.getfirst(); n; n = n->next)
            out.push_back(static_cast<const char*>(static_cast<SWactionparameter_node*>(n)->getcontent(kParamText)));
        return out;
    }
    // Follows the next links from the first action, so a comparison checks both which actions are
    // present and their order.
    static std::vector<int32_t> ids(SWevent* e) {
        std::vector<int32_t> out;
        for (SWactionnode* a = e->getfirstaction(); a; a = a->next) out.push_back(a->id);
        return out;
    }

    CTvx_Timer::Clock previous_clock = nullptr;
    SWworld world;
    SWnode* door = nullptr;
    SWaction event_action;  // an event action (kind 12)
    SWaction plain_action;
};

TEST_F(EventWorld, AddEventDrawsHandlesAndParent) {
    SWevent* a = world.events().addevent();
    SWevent* b = world.events().addevent(false, kEventTimer);
    EXPECT_EQ(a->gettype(), kEventWorldStart);
    EXPECT_TRUE(a->getautoreset());
    EXPECT_FALSE(b->getautoreset());
    EXPECT_NE(a->getid(), 0u);
    EXPECT_GT(b->getid(), a->getid());
    EXPECT_EQ(a->getparent(), &world.events());
    EXPECT_EQ(world.events().getfirstevent(), a);
    EXPECT_EQ(a->getnext(), b);
    EXPECT_TRUE(a->getstatus());
    EXPECT_TRUE(a->getinitialstatus());
    EXPECT_EQ(b->gettiming(), kDefaultTimerPeriod);
    // Disconnecting only takes the event out of the list. The object stays alive, and adding the
    // same pointer again appends it, so the order goes from a, b to b, a.
    world.events().disconnectevent(a);
    EXPECT_EQ(world.events().getfirstevent(), b);
    world.events().addevent(a);
    EXPECT_EQ(world.events().getlastevent(), a);
}

TEST_F(EventWorld, KindChangeKeepsHitTargetsOnlyAmongTheHitKinds) {
    SWevent* e = world.events().addevent(kEventLeftClickObject);
    e->addhittarget("Door");
    e->addhittarget("Ghost");  // unknown: dropped
    ASSERT_NE(e->gethittargets(), nullptr);
    EXPECT_EQ(e->gethittargets()->getnumelements(), 1);
    // Left click and motion completion both use hit targets, so the list with Door survives this
    // change. The change to a timer below drops it.
    e->settype(kEventMotionCompletion);
    ASSERT_NE(e->gethittargets(), nullptr);
    EXPECT_EQ(e->gethittargets()->getnumelements(), 1);
    e->settype(kEventTimer);
    EXPECT_EQ(e->gethittargets(), nullptr);
    EXPECT_EQ(e->gettiming(), kDefaultTimerPeriod);
    // Returning to a hit kind does not bring the old list back; it stays null until a target is
    // added.
    e->settype(kEventLeftClickObject);
    EXPECT_EQ(e->gethittargets(), nullptr);
}

TEST_F(EventWorld, SignalWithANodeNameRecordsTheHit) {
    SWevent* e = world.events().addevent(kEventMotionCompletion);
    e->setsignal("Door");
    EXPECT_TRUE(e->getsignal());
    EXPECT_TRUE(e->getexternal());
    // No node is called Ghost, so the hit recorded for Door stays. It also survives the kind
    // change on the next line.
    e->setsignal("Ghost");
    e->settype(kEventLeftClickObject);
    EXPECT_EQ(e->gethit(), door);
    e->reset();
    EXPECT_FALSE(e->getsignal());
}

TEST_F(EventWorld, ManualEventKeepsItsOwnCopyOfTheSignalText) {
    SWevent* e = world.events().addevent(kEventManual);
    std::string text = "from java";
    e->setsignal(text.c_str());
    // Rewriting the caller's string shows whether the event copied the text: a kept pointer would
    // no longer read "from java".
    text.assign("overwritten");
    EXPECT_STREQ(e->getjavaparameter(), "from java");
    e->cleardatasection();
    EXPECT_EQ(e->getjavaparameter(), nullptr);
    SWevent* timer = world.events().addevent(kEventTimer);
    // A timer accepts the signal text but does not keep it, so the getter stays null.
    timer->setsignal("x");
    EXPECT_EQ(timer->getjavaparameter(), nullptr);
}

TEST_F(EventWorld, TimerPeriodRestartsOnlyWhenTurnedOn) {
    // This is 256 ticks before a 32-bit clock wraps, and 0x10 below is 16 ticks after. The later
    // start time is therefore the smaller number, and it must be stored as read.
    g_now = 0xFFFFFF00u;
    SWevent* e = world.events().addevent(kEventTimer);
    e->setstatus(true);
    EXPECT_EQ(e->getstarttime(), 0xFFFFFF00u);
    g_now = 0x10;
    // Turning the event off leaves the start time alone; only the next switch to on takes a new
    // one.
    e->setstatus(false);
    EXPECT_EQ(e->getstarttime(), 0xFFFFFF00u);
    e->setstatus(true);
    EXPECT_EQ(e->getstarttime(), 0x10u);
    // Marking records a change for later: the pending value becomes 2 while the current status
    // stays on.
    e->markstatus(false);
    EXPECT_EQ(e->getpendingstatus(), 2);
    EXPECT_TRUE(e->getstatus());
}

// A world step event has no targets, test value or period. The setters do nothing for it, and the
// getters answer null or 0.
TEST_F(EventWorld, KindSpecificOperationsIgnoreOtherKinds) {
    SWevent* e = world.events().addevent(kEventWorldStep);
    const float v = 1.0f;
    e->addhittarget("Door");
    e->addkeytarget(nullptr);
    e->addsoundtarget("Bell");
    e->setvaluetotest(&v);
    e->settiming(5);
    EXPECT_EQ(e->gethittargets(), nullptr);
    EXPECT_EQ(e->getkeytargets(), nullptr);
    EXPECT_EQ(e->getsoundtargets(), nullptr);
    EXPECT_EQ(e->getvaluetotest(), nullptr);
    EXPECT_EQ(e->gettiming(), 0u);
    EXPECT_EQ(e->getloadmonitor(), nullptr);
    EXPECT_EQ(e->gettestoperator(), 0);
}

// A null key is stored as an entry of its own and counted, so code that walks the key list must
// check each key before using it.
TEST_F(EventWorld, NullKeyTargetsStay) {
    SWevent* e = world.events().addevent(kEventKeyPress);
    CTvx_Key enter(13, "Enter");
    e->addkeytarget(nullptr);
    e->addkeytarget(&enter);
    ASSERT_NE(e->getkeytargets(), nullptr);
    EXPECT_EQ(e->getkeytargets()->getnumelements(), 2);
    EXPECT_EQ(static_cast<keytotest_node*>(e->getkeytargets()->getfirst())->key, nullptr);
}

TEST_F(EventWorld, SoundTargetsAndLoadMonitor) {
    SWevent* s = world.events().addevent(kEventSoundCompletion);
    ASSERT_NE(s->getsoundtargets(), nullptr);
    s->addsoundtarget("Bell");
    s->addsoundtarget("Gong");
    s->addsoundtarget("Bell");
    // Only the first match goes: Bell, Gong, Bell becomes Gong, Bell, which leaves two entries
    // with Gong in front.
    s->removesoundtarget("Bell");
    EXPECT_EQ(s->getsoundtargets()->getnumelements(), 2);
    EXPECT_STREQ(static_cast<soundtotest_node*>(s->getsoundtargets()->getfirst())->name.get(), "Gong");
    // Clearing empties the list but keeps the list object, so the getter still returns a usable
    // pointer.
    s->clearsoundtargets();
    EXPECT_EQ(s->getsoundtargets()->getnumelements(), 0);

    SWevent* l = world.events().addevent(kEventLoadCompletion);
    SWloadmonitor* m = l->getloadmonitor();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getobjtype(), SWloadmonitor::kDefaultType);
    m->add("Tex");
    EXPECT_FALSE(m->completed());
    // The name matches but the object type does not, so Tex still counts as outstanding. Both must
    // match before the monitor completes.
    m->notifycompletion(1, "Tex");
    EXPECT_FALSE(m->completed());
    m->notifycompletion(SWloadmonitor::kDefaultType, "Tex");
    EXPECT_TRUE(m->completed());
    // Changing the object type also discards the names gathered for the old type.
    m->setobjtype(7);
    EXPECT_EQ(m->getnumelements(), 0);
}

TEST_F(EventWorld, PropertyTestResolvesLazilyAndForgetsDeadProperties) {
    SWevent* e = world.events().addevent(kEventPropertyChange);
    EXPECT_EQ(e->gettestoperator(), 1);
    EXPECT_TRUE(e->gettesttype());
    // The name is the node, a dot and the property. The event keeps it, so a failed lookup can
    // succeed once the property exists.
    e->setpropertytotestname("Lamp.Power");
    EXPECT_EQ(e->getpropertytotest(), nullptr);  // not there yet: retried on the next call
    SWnode* lamp = world.getrootnode()->findbyname("Lamp");
    auto* p = new SWproperty2(kKindFloat);
    p->setname("Power");
    lamp->SWproperties2::add(&p);
    EXPECT_EQ(e->getpropertytotest(), p);
    // The event had already resolved p, so after the removal it must return null and not the stale
    // pointer.
    lamp->remove(p);
    EXPECT_EQ(e->getpropertytotest(), nullptr);
}

// The event compares against either a fixed value or another property. Setting one clears the
// other, and the test checks this in both directions.
TEST_F(EventWorld, ValueAndPropertyToCompareExcludeEachOther) {
    SWevent* e = world.events().addevent(kEventPropertyChange);
    SWproperty2* name = door->SWproperties2::findbyname("Name");
    const float v = 2.0f;
    e->setpropertytocompare(name);
    e->setvaluetotest(&v);
    EXPECT_EQ(e->getpropertytocompare(), nullptr);
    ASSERT_NE(e->getvaluetotest(), nullptr);
    EXPECT_EQ(*e->getvaluetotest(), 2.0f);
    e->setpropertytocompare(name);
    EXPECT_EQ(e->getpropertytocompare(), name);
    EXPECT_EQ(e->getvaluetotest(), nullptr);
}

TEST_F(EventWorld, RenamingRewritesEventActionsExactly) {
    SWevent* target = world.events().addevent();
    target->setname("Open");
    SWevent* one = world.events().addevent();
    SWevent* two = world.events().addevent();
    // Parameters are matched by exact case, so "open" is left alone while both "Open" entries
    // change. Looking up an event by name ignores case, as "OPENED" shows below.
    SWactionnode* a = action(one, &event_action, {"Open", "open", "Open"});
    SWactionnode* b = action(two, &event_action, {"Open"});
    SWactionnode* c = action(two, &plain_action, {"Open"});
    target->setname("Opened");
    EXPECT_EQ(texts(a), (std::vector<std::string>{"Opened", "open", "Opened"}));
    EXPECT_EQ(texts(b), (std::vector<std::string>{"Opened"}));
    EXPECT_EQ(texts(c), (std::vector<std::string>{"Open"}));
    EXPECT_EQ(world.getevent("OPENED"), target);
    EXPECT_EQ(world.getevent("Open"), nullptr);
}

TEST_F(EventWorld, FirstNamingWritesNoParameters) {
    SWevent* other = world.events().addevent();
    SWactionnode* a = action(other, &event_action, {""});
    SWevent* e = world.events().addevent();
    e->setname("");
    EXPECT_EQ(texts(a), (std::vector<std::string>{""}));
}

TEST_F(EventWorld, RemovingAnEventRemovesOneNamingParameterPerEvent) {
    SWevent* target = world.events().addevent();
    target->setname("Open");
    SWevent* one = world.events().addevent();
    SWevent* two = world.events().addevent();
    SWactionnode* a = action(one, &event_action, {"Open", "Other", "Open"});
    SWactionnode* b = action(one, &event_action, {"Open"});
    SWactionnode* c = action(two, &event_action, {"Open"});
    // Each event is searched separately and loses only its first match. In event one, a drops its
    // leading "Open" and keeps the second, and b is untouched; in event two, c loses its only
    // parameter but the action itself remains.
    world.events().removeevent(target);
    EXPECT_EQ(texts(a), (std::vector<std::string>{"Other", "Open"}));
    EXPECT_EQ(texts(b), (std::vector<std::string>{"Open"}));
    EXPECT_TRUE(texts(c).empty());
    EXPECT_EQ(world.events().getfirstevent(), one);
}

TEST_F(EventWorld, ActionChainOperations) {
    SWevent* e = world.events().addevent();
    SWactionnode* a = action(e, &plain_action, {}, 10);
    SWactionnode* b = action(e, &plain_action, {}, 11);
    auto* head = new SWactionnode();
    head->id = 9;
    // A null predecessor puts the action at the head, a given one puts it directly behind that
    // action, and the one-argument form appends. The chain goes 10, 11, then 9, 10, 11, then 9,
    // 10, 20, 11.
    e->attachaction(head, nullptr);
    auto* middle = new SWactionnode();
    middle->id = 20;
    e->attachaction(middle, a);
    EXPECT_EQ(ids(e), (std::vector<int32_t>{9, 10, 20, 11}));
    EXPECT_EQ(e->getlastaction(), b);
    EXPECT_EQ(middle->getowner(), e);
    // Cutting unlinks b and moves the tail back to middle, but does not destroy b, so the test
    // deletes it itself.
    e->cutaction(b);
    EXPECT_EQ(e->getlastaction(), middle);
    delete b;
    e->removeaction(head);
    EXPECT_EQ(ids(e), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(e->findactionbyid(20), middle);
    EXPECT_EQ(world.events().findactionbyid(20), middle);
    EXPECT_EQ(world.events().findactionbyid(99), nullptr);
    // Null is accepted and does nothing.
    e->removeaction(nullptr);
}

TEST_F(EventWorld, StealMovesDependantsOnceEvenThroughCycles) {
    SWevent* from = world.events().addevent();
    SWevent* to = world.events().addevent();
    SWactionnode* keep = action(to, &plain_action, {}, 1);
    SWactionnode* test = action(from, &plain_action, {}, 2);
    SWactionnode* then = action(from, &plain_action, {}, 3);
    then->thenparent = 2;
    SWactionnode* child = action(from, &plain_action, {}, 4);
    child->sequenceparent = 3;
    test->elseparent = 4;  // a cycle from the file
    SWactionnode* other = action(from, &plain_action, {}, 5);
    other->thenparent = 77;
    // Action 3 depends on 2, 4 on 3, and 2 on 4, so following dependants leads back to the start.
    // Each must move exactly once: 2 goes to the head because the predecessor is null, and 3 and 4
    // are appended behind 1.
    to->stealaction(test, nullptr);
    EXPECT_EQ(ids(to), (std::vector<int32_t>{2, 1, 3, 4}));
    EXPECT_EQ(ids(from), (std::vector<int32_t>{5}));
    EXPECT_EQ(then->getowner(), to);
    // This link is kept because action 4 moved to the same event.
    EXPECT_EQ(test->elseparent, 4);
    EXPECT_EQ(keep->thenparent, -1);
    // A lone action with a parent outside the event loses it.
    to->stealaction(other, keep);
    EXPECT_EQ(ids(to), (std::vector<int32_t>{2, 1, 5, 3, 4}));
    EXPECT_EQ(other->thenparent, -1);
}

// Every call uses up an id, even if no action takes it. Counting starts at 0, so 0 is a valid id
// and -1 can mean none.
TEST_F(EventWorld, ActionIdsCountUp) {
    const int32_t first = world.events().getnextactionid();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(world.events().getnextactionid(), 1);
}

TEST(ActionParameter, ContentIsTyped) {
    SWactionparameter_node p;
    char text[] = "abc";
    p.setcontent(text, kParamText, true);
    text[0] = 'x';
    EXPECT_STREQ(static_cast<const char*>(p.getcontent(kParamText)), "abc");
    // Asking for a type other than the stored one gives null, not reinterpreted bytes.
    EXPECT_EQ(p.getcontent(kParamByte), nullptr);
    uint32_t word = 0xDEADBEEF;
    p.setcontent(&word, kParamWord, true);
    word = 0;
    EXPECT_EQ(*static_cast<uint32_t*>(p.getcontent(kParamWord)), 0xDEADBEEFu);
    int borrowed = 5;
    // With the last argument false, the parameter keeps the caller's pointer itself, so the
    // variable must outlive its use there.
    p.setcontent(&borrowed, kParamBorrowed, false);
    EXPECT_EQ(p.getcontent(kParamBorrowed), &borrowed);
    // Null content is ignored: the parameter keeps its previous type.
    p.setcontent(nullptr, kParamText, true);
    EXPECT_EQ(p.gettype(), kParamBorrowed);
    uint8_t byte = 7;
    p.setcontent(&byte, kParamByte, true);
    EXPECT_EQ(*static_cast<uint8_t*>(p.getcontent()), 7);
    p.wipe();
    EXPECT_EQ(p.getcontent(), nullptr);
}

TEST(ActionNode, DefaultsCloneAndDependency) {
    SWactionnode a;
    EXPECT_EQ(a.id, -1);
    EXPECT_EQ(a.thenparent, -1);
    int32_t repeats = 0, frames = 5;
    // Both outputs are overwritten whatever they held: repeats goes from 0 to 1 and frames from 5
    // to 0.
    EXPECT_EQ(a.GetDuration(repeats, &frames), 0);
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(frames, 0);
    // Negative delays are clamped to zero.
    a.SetTimeDisplacement(-3);
    EXPECT_EQ(a.GetTimeDisplacement(), 0.0);
    a.SetTimeDisplacement(250);
    a.id = 4;
    a.sequenceparent = 2;
    a.wait = true;
    // The caller owns the clone. It takes over the id and the parent links, and the name passed in
    // becomes its first text parameter.
    std::unique_ptr<SWactionnode> c(a.Clone("Door"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 4);
    EXPECT_EQ(c->sequenceparent, 2);
    EXPECT_TRUE(c->wait);
    EXPECT_EQ(c->GetTimeDisplacement(), 0.0);  // the delay is the class's default
    ASSERT_NE(c->getfirstparameter(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(c->getfirstparameter()->getcontent(kParamText)), "Door");
    SWactionnode parent, top;
    parent.id = 2;
    // The sequence parent of a is 2, which is the id of parent; a match on one parent link is
    // enough.
    EXPECT_TRUE(a.isdependancyof(&parent));
    EXPECT_FALSE(top.isdependancyof(&a));
    EXPECT_FALSE(a.isdependancyof(&top));  // -1 names no parent
}

}  // namespace
