// Logging test containers and their registration under the test tags.
#include "support/fileformat/TestContainers.h"

#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"

#include <algorithm>

#include <utility>

namespace tvxtest {

namespace {

// Registers factories for the test tags during static initialisation and implements containers
// that append their messages to one shared log. Each MessageHandler forwards to log_and_react,
// which logs first, then runs the configured reactions and returns the preset answer. log_lines
// reads labels through the logged pointers, so those containers must still exist when it is
// called.
bool register_all() {
    bool ok = GlobalPersistenceBase.AddFactory(kTestTag1, tvx_container_factory<TestContainer>);
    // The call stands left of && so that one failed registration does not skip the remaining tags.
    ok = GlobalPersistenceBase.AddFactory(kTestTag2, tvx_container_factory<TestContainerB>) && ok;
    ok = GlobalPersistenceBase.AddFactory(kTestTag3, tvx_container_factory<TestStreamContainer>) && ok;
    return ok;
}

const bool g_registered = register_all();

}  // namespace

std::vector<MessageRecord>& message_log() {
    // Built on first use, so it does not depend on the order of static initialisation.
    static std::vector<MessageRecord> log;
    return log;
}

void clear_message_log() { message_log().clear(); }

bool test_containers_registered() { return g_registered; }

std::string label_of(const CTvx_Container* c) {
    if (!c) return "null";
    // A cast across to a sibling base, which yields null for containers that are not loggers.
    const auto* logger = dynamic_cast<const MessageLogger*>(c);
    return logger ? logger->label : "?";
}

std::vector<std::string> log_lines(int32_t only_message) {
    std::vector<std::string> lines;
    for (const MessageRecord& r : message_log()) {
        if (only_message >= 0 && r.message != only_message) continue;
        lines.push_back(label_of(r.receiver) + "<-" + std::to_string(r.message) + "/" +
                        std::to_string(r.param) + " from " + label_of(r.sender));
    }
    return lines;
}

int32_t MessageLogger::log_and_react(CTvx_Container* self, int32_t message, int32_t param, void* data,
                                     CTvx_Container* sender) {
    const MessageRecord record{self, message, param, data, sender};
    message_log().push_back(record);
    if (react_to == 0 || react_to == message) {
        // A copy: a reaction may clear or refill the list.
        const std::vector<CTvx_Container*> targets = unsubscribe;
        for (CTvx_Container* c : targets) c->UnSubscribeAll();
        // Passes the local copy, since a reaction may clear the log or make it grow, and a
        // reference into it would then dangle.
        if (on_message) on_message(record);
    }
    return answer;
}

TestContainer::TestContainer(std::string l) : MessageLogger(std::move(l)) { AddID(kTestTag1); }

int32_t TestContainer::MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) {
    return log_and_react(this, message, param, data, sender);
}

// The base constructor has already added "T001", so the subclass tag is added after it.
TestContainerB::TestContainerB(std::string l) : TestContainer(std::move(l)) { AddID(kTestTag2); }

TestStreamContainer::TestStreamContainer(std::string l) : TestContainer(std::move(l)) { AddID(kTestTag3); }

bool TestStreamContainer::Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) {
    // With 10 unread bytes, take = 4 asks for 4 and take = -1 for all 10.
    const int32_t want = take < 0 ? unread : std::min(take, unread);
    int32_t got = 0;
    if (want > 0) {
        const size_t at = bytes.size();
        bytes.resize(at + size_t(want));
        got = file->Get(bytes.data() + at, want);
        // Trims the space reserved for want bytes to what arrived; a negative result counts as
        // none but is still logged as got.
        bytes.resize(at + size_t(got > 0 ? got : 0));
    }
    calls.push_back(StreamCall{unread, buffered, last, got});
    return wants_more;
}

TestRoot::TestRoot(std::string l) : MessageLogger(std::move(l)) {}

int32_t TestRoot::MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) {
    return log_and_react(this, message, param, data, sender);
}

}  // namespace tvxtest
