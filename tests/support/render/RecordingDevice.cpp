// The recording test device.
#include "support/render/RecordingDevice.h"

#include <algorithm>
#include <memory>

#include "fileformat/io/Bytes.h"
#include "render/device/View.h"

namespace tvxtest {

// Stands in for a drawing device: frames are counted, and copied into calls while recording is on,
// but nothing is drawn. The clipper made at initialisation points back at this device.
// CreateMatrix derives the screen mapping from the size last given to SetRenderSize and passes the
// near Z limit on to that clipper, so both should come before it.
bool RecordingDevice::Init() {
    clipper_ = std::make_unique<CTvx_VVClipper>();
    clipper_->SetRenderDevice(this);
    return true;
}

uint32_t RecordingDevice::GetType() const { return tvx::fourcc("TEST"); }

bool RecordingDevice::SetRenderSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    return true;
}

bool RecordingDevice::Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) {
    ++rasterize_count;
    RasterizeCall call{polygons != nullptr, {}, {}};
    for (CTvx_TLPrimitive* p = primitives; p != nullptr; p = p->next) {
        ++primitive_total;
        if (recording)
            call.primitives.push_back({p, p->header ? p->header[0].as_word() : 0u, p->count, p->texture_slot});
    }
    // The last record of a polygon chain is the tail sentinel, which is not drawn.
    for (CTvx_TLPolygon* p = polygons; p != nullptr && p->next != nullptr; p = p->next) {
        ++polygon_total;
        if (!recording) continue;
        const uint32_t h = p->header[0].as_word();
        const int32_t n = tvx::render::tl::polygon_data_words(h);
        // The header word gives the number of data words, and that many are copied, so the
        // recorded words stay valid after the chain's memory is reused. The header pointer is kept
        // as it is and does not.
        call.polygons.push_back({p->header, h, std::vector<uint32_t>(p->vertices, p->vertices + n)});
    }
    if (recording) calls.push_back(std::move(call));
    return true;
}

CTvx_Matrix RecordingDevice::CreateMatrix() {
    x_translation_ = float(width_) / 2;
    x_scale_ = -float(width_) / 2;
    y_translation_ = y_scale_ = float(height_) / 2;
    float zmin = -1e-10f;
    // With near 1 and far 1000 this gives -0.001, and the Z scale becomes about -1073742. The
    // minimum keeps the limit strictly negative even when the ratio is tiny.
    if (view_ != nullptr) zmin = std::min(-view_->GetNearClipPlane() / view_->GetFarClipPlane(), -1e-10f);
    z_clip_near_ = zmin;
    z_scale_ = zmin * 1073741824.0f;
    if (clipper_) clipper_->SetZClipNear(zmin);
    return view_ != nullptr ? view_->CreateMatrix() : CTvx_Matrix();
}

}  // namespace tvxtest
