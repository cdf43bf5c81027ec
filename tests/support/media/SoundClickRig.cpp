// Test-only stage for sounds played by a click.
#include "support/media/SoundClickRig.h"

#include "support/world/ClickableWorld.h"
#include "support/media/SoundRecords.h"
#include "nodes/CameraNode.h"
#include "world/ui/Window.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace tvxtest {

namespace {

constexpr int kSize = 64;

}  // namespace

SoundClickRig::SoundClickRig(const TempDir& folder)
    : output_(device_dir_.path() + "device.out"), record_(window_record(kSize, kSize)) {
    write_file(output_, {});
    device_ = std::make_unique<RecordingSoundDevice>(output_, device_dir_.path() + "requests.log");
    device_->install();
    world_ = std::make_unique<RecordingHostWorld>();
    world_->tempfiles().settemppath(folder.path().c_str());
    window_ = world_->windows().newwindow(&record_, false, 1);
}

// The world goes first: its end stops the plays and removes its files, while the device stays.
SoundClickRig::~SoundClickRig() { world_.reset(); }

int32_t SoundClickRig::load(std::span<const uint8_t> file) {
    const int32_t status = load_as_front_end(*world_, file);
    window_->setcamera(static_cast<SWcameranode*>(world_->getrootnode()->findbyname("cam")));
    world_->setsimulationstatus(true, false);
    return status;
}

void SoundClickRig::click() {
    world_->mouseclick(tvx::anim::kMouseLeft, kSize / 2, kSize / 2);
    world_->step(true, false);
    world_->step(true, false);
}

Bytes SoundClickRig::received(size_t expected) const {
    auto read = [&] {
        std::ifstream in(output_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (read().size() < expected && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return read();
}

}  // namespace tvxtest
