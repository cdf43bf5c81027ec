// What the sounds ask of the world that owns them: its sound list, the queue of operations the
// sound thread runs, the temporary files, the events that name sounds, the codec registry and the
// lock on the view's objects. The world implements it; a sound reaches it through its list.
#pragma once

class CTvx_Object;
class CTvx_Sound;
class CTvx_Sounds;
class SWcodecs;
class SWevents;

class SWsoundhost {
public:
    virtual CTvx_Sounds* getsounds() const = 0;
    // The world forgets every queued operation for the sound.
    virtual void forgetsound(const CTvx_Sound* sound) = 0;
    // Queue the sound's start and its initialisation for the sound thread.
    virtual void asynplaysound(CTvx_Sound* sound) = 0;
    virtual void asyninit(CTvx_Sound* sound) = 0;
    // Where sound files are written, and the files removed when the world goes.
    virtual const char* gettemppath() const = 0;
    virtual void addfiletoremove(const char* path) = 0;
    // The world's events, whose sound targets and actions follow a renamed sound.
    virtual SWevents* getsoundevents() = 0;
    // The codec registry, or null when the world has none yet.
    virtual SWcodecs* getcodecs() = 0;
    // The world's root container object, which holds the sounds; or null.
    virtual CTvx_Object* getobj() = 0;
    // Taken while the sound list changes, so that the view's objects are not read meanwhile.
    virtual void getviewobjcontrol() = 0;
    virtual void releaseviewobjcontrol() = 0;

    // Holds the view's objects of a world, if any, for its lifetime.
    class ViewControl {
    public:
        explicit ViewControl(SWsoundhost* world) : world_(world) {
            if (world_) world_->getviewobjcontrol();
        }
        ~ViewControl() {
            if (world_) world_->releaseviewobjcontrol();
        }
        ViewControl(const ViewControl&) = delete;
        ViewControl& operator=(const ViewControl&) = delete;

    private:
        SWsoundhost* world_;
    };

protected:
    ~SWsoundhost() = default;
};
