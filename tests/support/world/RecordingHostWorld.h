// A world whose host operations are recorded with their arguments, with a real recursive bracket
// whose depth tests check, and scriptable answers for the two loaders.
#pragma once

#include "world/core/World.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tvxtest {

// One host operation as the world called it: texts and numbers in argument order, objects by
// address.
struct HostCall {
    std::string op;
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
    std::vector<const void*> objects;
};

class RecordingHostWorld : public SWworld {
public:
    // Fails the test when the world left its bracket taken.
    ~RecordingHostWorld() override;

    void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                           const char* parameter) override;
    void SimulationCanStart() override;
    void StreamComplete() override;
    void AdjustCursorPos(int32_t& x, int32_t& y) override;
    void SetSpriteCursor(CTvx_SpriteBank* bank) override;
    void SetInteractiveCursor(bool on) override;
    void SendMessageToHost(const char* text) override;
    void getviewobjcontrol() override;
    void releaseviewobjcontrol() override;
    bool LoadSubWorld(const char* url, SWnode* node) override;
    bool ImportZO(const char* url, const char* target) override;
    void NotifyObjectHit(SWnode* node, tvx::anim::SWmousebutton button) override;

    // How deep the bracket is taken now; 0 whenever the world has returned.
    int depth() const { return depth_; }
    // How many times the bracket was taken.
    int brackets() const { return brackets_; }
    // The recorded operations, brackets left out.
    const std::vector<HostCall>& calls() const { return calls_; }
    // The names of the recorded operations, in order.
    std::vector<std::string> ops() const;
    void clear() { calls_.clear(); }

    // The loaders' answers.
    bool import_answer = false;
    bool subworld_answer = false;

private:
    void record(HostCall call) { calls_.push_back(std::move(call)); }

    std::recursive_mutex lock_;
    int depth_ = 0;
    int brackets_ = 0;
    std::vector<HostCall> calls_;
};

}  // namespace tvxtest
