// The world's windows: the windows and their views, the camera list the windows and the
// interactivity choose from, and the anti-aliasing that refines a still picture in every window.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Timer.h"
#include "nodes/MovableLink.h"

#include <cstdint>
#include <list>
#include <memory>

class CTvx_Object;
class SWcameranode;
class SWnode;
class SWwindow;
class SWworld;
struct Tvx_XWindow;

namespace tvx::world {

class TwinBinder;

class Windows {
public:
    // What the windows read of the world, which outlives them: the world itself only to hand it
    // to each new window, its engine object (which it makes and replaces), whether the engine
    // object's background is shown yet, the window of the last drag (which a deleted window
    // clears) and the depth of the host's debug clock.
    Windows(SWworld& world, const std::unique_ptr<CTvx_Object>& obj, TwinBinder& twins, const bool& backgroundshown,
            SWwindow*& lastmousewindow, const int32_t& debugcount);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // A new window on the native window, after the others, showing the engine object; at 2 x 2
    // supersampling when the anti-aliasing mode is 2.
    SWwindow* newwindow(Tvx_XWindow* window, bool stereo, int32_t flags);
    // Resizes the window's view to the native window's rectangle (the two sizes are not used);
    // when that changed the view, anti-aliasing starts over.
    void resizewindow(SWwindow* window, int32_t width, int32_t height, bool force);
    // Removes and destroys the window; nothing for none or for a window of another world.
    void deletewindow(SWwindow* window);
    SWwindow* getfirstwindow() const;
    // The camera the first window looks through; none without a window or camera.
    SWcameranode* getfirstwindowcamera() const;
    // The window after the given one; none for none or at the end.
    SWwindow* getnextwindow(SWwindow* window) const;
    // Raises every window's change counter.
    void refreshwindows();

    // Lists the camera unless it is listed already; nothing for none.
    void addcamera(SWcameranode* camera);
    // Lists the camera unless listed, then in every case makes it the last child of the parent
    // (the root for none), as the twin form does.
    void addcamera(SWcameranode* camera, SWnode* parent);
    // Destroys the camera's engine node, unlists it, takes it from every window that shows it,
    // takes it out of the scene graph (its children move up) and destroys it; nothing for none.
    void removecamera(SWcameranode* camera);
    // The camera list in order; cameras destroyed elsewhere have left it. Next and previous
    // answer none at either end and for a camera that is not listed.
    SWcameranode* getfirstcamera();
    SWcameranode* getnextcamera(SWcameranode* camera);
    SWcameranode* getprevcamera(SWcameranode* camera);
    // The first listed camera with exactly this name; none for no name.
    SWcameranode* findcamerabyname(const char* name);

    // With `now`, one more frame is drawn (the countdown becomes 1). Otherwise the high level is
    // dropped (the windows go back to 1 x 1 when idleness had raised them), the countdown becomes
    // 3 and the idle period starts over.
    void InvalidateAntialiasing(bool now);
    // 0 idle mode, 1 fixed normal level, 2 fixed high level; other values are stored and keep
    // the previous behaviour.
    void SetAntiAliasing(int16_t mode);
    int16_t GetAntiAliasing() const { return aamode_; }
    void SetAntiAliasingIdleTime(double ms) { aaidletime_ = ms; }
    double GetAntiAliasingIdleTime() const { return aaidletime_; }
    // Once per frame after the node composition: a still scene reaches the high level after the
    // idle time, a change drops it.
    void EvaluateAntialiasing();
    // Set at the start of each frame, cleared by any node that changed.
    void setsceneunchanged(bool unchanged) { sceneunchanged_ = unchanged; }
    bool getsceneunchanged() const { return sceneunchanged_; }
    bool getantialiasingidlemode() const { return aaidlemode_; }
    bool getantialiasinghighreached() const { return aahighreached_; }
    int16_t getantialiasingcountdown() const { return aacountdown_; }
    bool getantialiasingwaiting() const { return aaidletimerrunning_; }
    // Whether the drawing step skips a window: the finished picture stands while render freeze
    // is on, unless the step is forced, or the simulation is stopped under the debug clock.
    bool isantialiasingfrozen(bool renderfreeze, bool running, bool forced) const;
    // After each window drawn: with render freeze on, one frame fewer to draw at the high level.
    void countantialiasingframe(bool renderfreeze);

private:
    // Sets every window with a window manager to the supersampling.
    void setsupersampling(int32_t level);
    void stopidletimer();
    // Drops list entries whose camera has been destroyed.
    void prunecameras();
    std::list<nodes::MovableLink>::iterator findcamera(const SWcameranode* camera);

    SWworld& world_;
    const std::unique_ptr<CTvx_Object>& obj_;
    TwinBinder& twins_;
    const bool& backgroundshown_;
    SWwindow*& lastmousewindow_;
    const int32_t& debugcount_;

    SWlist windows_;
    CTvx_Timer aaidletimer_;
    bool aaidlemode_ = true;
    bool aahighreached_ = false;
    int16_t aacountdown_ = 3;
    bool aaidletimerrunning_ = false;
    bool sceneunchanged_ = false;
    int16_t aamode_ = 0;
    double aaidletime_ = 1000.0;
    // Each entry clears itself when its camera is destroyed, so no entry ever dangles.
    std::list<nodes::MovableLink> cameras_;
};

}  // namespace tvx::world
