// Test-only container classes registered under test tags: they log every message they receive
// into one shared log and can be told to act (unsubscribe, subscribe, anything) during delivery.
#pragma once

#include "fileformat/records/ContainerBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvxtest {

// Class ids of the test containers. "T002" and "T003" derive from "T001", so their chains read
// T002 T001 CONT and T003 T001 CONT.
constexpr uint32_t kTestTag1 = 0x31303054u;  // "T001"
constexpr uint32_t kTestTag2 = 0x32303054u;  // "T002"
constexpr uint32_t kTestTag3 = 0x33303054u;  // "T003"

// One MessageHandler call as a logging container saw it.
struct MessageRecord {
    CTvx_Container* receiver;
    int32_t message;
    int32_t param;
    void* data;
    CTvx_Container* sender;
};

// The log shared by every logging container, in call order. Tests clear it first.
std::vector<MessageRecord>& message_log();
void clear_message_log();
// The log as lines "receiver<-message/param from sender", with the labels of logging containers
// ("?" for other containers, "null" for none); only `only_message` when it is not negative.
std::vector<std::string> log_lines(int32_t only_message = -1);
// The label of a logging container, "?" for any other container, "null" for none.
std::string label_of(const CTvx_Container* c);
// True once the test tags' factories are in the global registry (a static initialiser registers
// them; calling this also keeps the linker from dropping it).
bool test_containers_registered();

// What a logging container is and does besides being a container.
class MessageLogger {
public:
    explicit MessageLogger(std::string l) : label(std::move(l)) {}
    virtual ~MessageLogger() = default;

    std::string label;
    // On receiving `react_to` (0: any message), every container of `unsubscribe` runs
    // UnSubscribeAll (the receiver may be among them), then `on_message` runs, if set.
    int32_t react_to = -1;
    std::vector<CTvx_Container*> unsubscribe;
    std::function<void(const MessageRecord& record)> on_message;
    // The handler's answer.
    int32_t answer = 0;

protected:
    int32_t log_and_react(CTvx_Container* self, int32_t message, int32_t param, void* data,
                          CTvx_Container* sender);
};

// "T001": a logging container.
class TestContainer : public CTvx_Container, public MessageLogger {
public:
    explicit TestContainer(std::string label = "");
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;
};

// "T002": a subclass, for class filters and chains of more than one level.
class TestContainerB : public TestContainer {
public:
    explicit TestContainerB(std::string label = "");
};

// "T003": loads through the default Load, overriding Stream only. Every call is recorded; each
// reads `take` bytes (every unread byte when negative) into `bytes` and answers `wants_more`.
class TestStreamContainer : public TestContainer {
public:
    struct StreamCall {
        int32_t unread;
        int32_t buffered;
        bool last;
        int32_t got;  // bytes this call read
        bool operator==(const StreamCall&) const = default;
    };

    explicit TestStreamContainer(std::string label = "");
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;

    int32_t take = -1;
    bool wants_more = true;
    std::vector<StreamCall> calls;
    std::vector<uint8_t> bytes;
};

// A logging tree root (chain CONB CONT; roots are built by code, so it has no factory).
class TestRoot : public CTvx_ContainerBase, public MessageLogger {
public:
    explicit TestRoot(std::string label = "root");
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;
};

}  // namespace tvxtest
