// The recording host world.
#include "support/world/RecordingHostWorld.h"

#include <gtest/gtest.h>

namespace tvxtest {

namespace {
// Stands in for a host: each operation the world asks for becomes one entry in a list, in call
// order, and nothing is carried out. Null texts are stored as "(null)", because a std::string
// cannot be built from a null pointer. The bracket is a real recursive lock with a depth count,
// and taking it without release, or releasing it too often, fails the running test.
std::string text(const char* s) { return s ? s : "(null)"; }
}  // namespace

RecordingHostWorld::~RecordingHostWorld() {
    if (depth_ != 0) ADD_FAILURE() << "the world left its bracket taken " << depth_ << " deep";
}

void RecordingHostWorld::ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                                           const char* parameter) {
    // The cast fixes which address is stored for this world: the one a test gets from an SWworld
    // pointer.
    record({"ExecuteJavaMethod", {text(javaclass), text(method), text(parameter)}, {}, {event, static_cast<SWworld*>(this)}});
}

void RecordingHostWorld::SimulationCanStart() { record({"SimulationCanStart", {}, {}, {}}); }

void RecordingHostWorld::StreamComplete() { record({"StreamComplete", {}, {}, {}}); }

void RecordingHostWorld::AdjustCursorPos(int32_t& x, int32_t& y) { record({"AdjustCursorPos", {}, {x, y}, {}}); }

void RecordingHostWorld::SetSpriteCursor(CTvx_SpriteBank* bank) { record({"SetSpriteCursor", {}, {}, {bank}}); }

void RecordingHostWorld::SetInteractiveCursor(bool on) { record({"SetInteractiveCursor", {}, {on ? 1 : 0}, {}}); }

void RecordingHostWorld::SendMessageToHost(const char* message) { record({"SendMessageToHost", {text(message)}, {}, {}}); }

void RecordingHostWorld::getviewobjcontrol() {
    // Locks before counting, so the counters change only while the lock is held.
    lock_.lock();
    ++depth_;
    ++brackets_;
}

void RecordingHostWorld::releaseviewobjcontrol() {
    // Unlocking a mutex that is not held is undefined behaviour, so a stray release is reported
    // and dropped.
    if (depth_ == 0) {
        ADD_FAILURE() << "the world released a bracket it had not taken";
        return;
    }
    --depth_;
    lock_.unlock();
}

bool RecordingHostWorld::LoadSubWorld(const char* url, SWnode* node) {
    record({"LoadSubWorld", {text(url)}, {}, {node}});
    // False unless a test sets the answer beforehand.
    return subworld_answer;
}

bool RecordingHostWorld::ImportZO(const char* url, const char* target) {
    record({"ImportZO", {text(url), text(target)}, {}, {}});
    return import_answer;
}

void RecordingHostWorld::NotifyObjectHit(SWnode* node, tvx::anim::SWmousebutton button) {
    record({"NotifyObjectHit", {}, {button}, {node}});
}

std::vector<std::string> RecordingHostWorld::ops() const {
    std::vector<std::string> names;
    for (const HostCall& c : calls_) names.push_back(c.op);
    return names;
}

}  // namespace tvxtest
