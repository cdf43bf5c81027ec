// Test-only stage for sounds played by a click: a running host world with its own temporary
// folder, a 64 x 64 window and a recording audio device whose bytes go to a file, so that a test
// loads a clickable world, clicks the triangle and reads what the device was given.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/world/EventStandIns.h"
#include "support/world/RecordingHostWorld.h"
#include "support/media/RecordingSoundDevice.h"
#include "support/render/RecordingWindowManager.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class SWwindow;

namespace tvxtest {

class SoundClickRig {
public:
    // The world writes its sound files into `folder`, which must outlive the rig.
    explicit SoundClickRig(const TempDir& folder);
    ~SoundClickRig();
    SoundClickRig(const SoundClickRig&) = delete;
    SoundClickRig& operator=(const SoundClickRig&) = delete;

    // Loads a clickable world as the front end does, looks through its camera "cam" and starts
    // the simulation. Answers the loader's status.
    int32_t load(std::span<const uint8_t> file);
    // Clicks the middle of the window and steps twice: the event queues the play, which starts.
    void click();
    // What the device has been given, once it holds `expected` bytes or 5 seconds have passed.
    Bytes received(size_t expected) const;

    RecordingHostWorld& world() { return *world_; }

private:
    TempDir device_dir_;
    std::string output_;
    std::unique_ptr<RecordingSoundDevice> device_;
    TestClock clock_{1000};
    WindowManagerSeam seam_;
    std::unique_ptr<RecordingHostWorld> world_;
    Tvx_XWindow record_;  // the window keeps a pointer to it
    SWwindow* window_ = nullptr;
};

}  // namespace tvxtest
