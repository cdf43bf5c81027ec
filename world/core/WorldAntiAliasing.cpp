// The anti-aliasing bookkeeping: a still picture is refined to 2 x 2 supersampling after the idle
// time, drawn a few more frames and then frozen; any change drops it back.
#include "world/core/World.h"

#include "render/display/WindowManagerX11.h"
#include "world/ui/Window.h"

void SWworld::setsupersampling(int32_t level) {
    for (SWwindow* w = getfirstwindow(); w; w = w->getnext())
        if (CTvx_WindowManagerX11* m = w->getwindowsmanager()) m->SetSuperSampling(level, level);
}

// The flag and the timer stop together: a flag left up over a stopped timer would read an
// elapsed time of 0 for ever and never reach the high level.
void SWworld::stopidletimer() {
    aaidletimer_.Stop(nullptr);
    aaidletimerrunning_ = false;
}

void SWworld::InvalidateAntialiasing(bool now) {
    if (now) {
        aacountdown_ = 1;
        return;
    }
    if (aahighreached_ && aaidlemode_) setsupersampling(1);
    aahighreached_ = false;
    aacountdown_ = 3;
    stopidletimer();
}

void SWworld::SetAntiAliasing(int16_t mode) {
    switch (mode) {
    case 0:
        aaidlemode_ = true;
        if (aamode_ == 2) {
            // The picture at the high level counts as finished.
            aahighreached_ = true;
            aacountdown_ = 0;
            stopidletimer();
        } else if (aamode_ == 1) {
            aahighreached_ = false;
            aacountdown_ = 3;
            stopidletimer();
        }
        break;
    case 1:
    case 2:
        aaidlemode_ = false;
        aahighreached_ = false;
        aacountdown_ = 3;
        stopidletimer();
        setsupersampling(mode);
        break;
    default:
        break;
    }
    aamode_ = mode;
}

void SWworld::EvaluateAntialiasing() {
    if (sceneunchanged_) {
        if (aahighreached_) return;
        if (!aaidletimerrunning_) {
            aaidletimer_.Start();
            aaidletimerrunning_ = true;
        } else if (aaidletimer_.GetElapsedTime() >= aaidletime_) {
            stopidletimer();
            aahighreached_ = true;
            aacountdown_ = 3;
            // In the fixed modes the level never changes: high reached only means finished.
            if (aaidlemode_) setsupersampling(2);
        }
        return;
    }
    if (aaidletimerrunning_) {
        stopidletimer();
    } else if (aahighreached_) {
        aahighreached_ = false;
        aacountdown_ = 3;
        if (aaidlemode_) setsupersampling(1);
    }
}

bool SWworld::isantialiasingfrozen(bool renderfreeze, bool running, bool forced) const {
    return renderfreeze && aahighreached_ && aacountdown_ <= 0 && !forced && (running || debugcount_ <= 0);
}

void SWworld::countantialiasingframe(bool renderfreeze) {
    if (renderfreeze && aacountdown_ > 0 && aahighreached_) --aacountdown_;
}
