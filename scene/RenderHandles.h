// The renderer's objects as the scene holds them: the device a frame is drawn into, its polygon
// lists and view-volume clipper, and the overlay items and sprites a hit test names. The scene
// never opens them; it passes them on to the renderer (RenderServices.h) or back to its caller.
// Each is the base of one renderer class, and only of that class, so the renderer takes its own
// object back from the handle without a lookup or a virtual call.
#pragma once

namespace tvx::scene {

// The device of a frame: its view, clipper, screen mapping and lists.
class DrawTarget {
protected:
    DrawTarget() = default;
    ~DrawTarget() = default;
};

// A list of the frame's transformed-and-lit polygons.
class PolygonSink {
protected:
    PolygonSink() = default;
    ~PolygonSink() = default;
};

// The device's view-volume clipper.
class ViewClipper {
protected:
    ViewClipper() = default;
    ~ViewClipper() = default;
};

// An item of an overlay layer.
class OverlayItem {
protected:
    OverlayItem() = default;
    ~OverlayItem() = default;
};

// One sprite of an overlay's sprite list.
class OverlaySprite {
protected:
    OverlaySprite() = default;
    ~OverlaySprite() = default;
};

}  // namespace tvx::scene
