// Camera nodes: movable nodes that place a camera, with the viewing values windows read.
#pragma once

#include "nodes/Movable.h"

#include <cstdint>

class SWcameranode : public SWmovable {
public:
    // Type 65.
    SWcameranode();
    // A camera node with the source's viewing values, name and transforms, bound to a new engine
    // camera copied from the source's. That engine camera is in no tree yet: the caller links it
    // (reparenting the node does), and it belongs to that tree from then on.
    explicit SWcameranode(const SWcameranode* source);

    float getyon() const { return yon_; }
    void setyon(float v) { yon_ = v; }
    float getaspect() const { return aspect_; }
    void setaspect(float v) { aspect_ = v; }
    float getfov() const { return fov_; }
    // Accepted only strictly between 0 and pi, and passed on to the engine camera; anything else
    // (not-a-number included) changes nothing: either end gives a degenerate projection.
    void setfov(float v);
    bool getstereo() const { return stereo_; }
    bool getstereoapplied() const { return stereo_applied_; }
    // The world step records what it applied to the window.
    void setstereoapplied(bool on) { stereo_applied_ = on; }
    // The value before the call becomes the applied one.
    void setstereo(bool on) {
        stereo_applied_ = stereo_;
        stereo_ = on;
    }
    uint8_t getstereotype() const { return stereo_type_; }
    void setstereotype(uint8_t t) { stereo_type_ = t; }

private:
    float yon_ = 50.0f;
    float fov_ = 0.7853982f;
    float aspect_ = 0.7f;
    bool stereo_ = false;
    bool stereo_applied_ = false;
    uint8_t stereo_type_ = 0;
};
