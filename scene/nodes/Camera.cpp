// The camera node: construction, its record in both layouts and the binding of its twin.
#include "scene/nodes/Camera.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/RecordVersions.h"

#include <cmath>
#include <numbers>

using tvx::fourcc;

TVX_CONTAINER_FACTORY(CTvx_OriginalCamera, "CMRA");

namespace {
// Cameras read the fixed layout up to this version, sub-records after it.
constexpr uint32_t kLastFixedCameraLayout = 500;
// Smallest normal float: the eye distance of a zero disparity gradient, never exactly 0.
constexpr float kSmallestNormal = 1.17549435e-38f;

// A field of view a view can be built from: a number strictly between 0 and pi.
bool usable_fov(float fov) { return fov > 0.0f && fov < float(std::numbers::pi); }
}  // namespace

CTvx_OriginalCamera::CTvx_OriginalCamera() {
    AddID(fourcc("CMRA"));
    SetPriority(400);
    SetSaveable(true);
}

CTvx_OriginalCamera::CTvx_OriginalCamera(const CTvx_OriginalCamera* source) : CTvx_OriginalCamera() {
    if (!source) return;
    SetTwin(source->GetTwin(), nullptr);
    fov_default_ = source->fov_default_;
    focal_range_ = source->focal_range_;
    focal_distance_ = source->focal_distance_;
    fov_ = source->fov_;
    file_fov_ = source->file_fov_;
    eye_distance_ = source->eye_distance_;
    half_eye_ = source->half_eye_;
    tangent_ = source->tangent_;
    first_focal_ = source->first_focal_;
    pdist_ = source->pdist_;
    SetMatrix(source->GetMatrix());
    SetName(source->GetName());
}

void CTvx_OriginalCamera::SetDisparityGradient(float g) {
    disparity_gradient_ = g;
    eye_distance_ = kDefaultEyeDistance * g + (1.0f - g) * kSmallestNormal;
}

bool CTvx_OriginalCamera::read_record(CTvx_HunkFile* file, CTvx_Matrix& matrix) {
    if (load_version(file) <= kLastFixedCameraLayout) {
        if (!CTvx_Movable::Load(file)) return false;
        std::string name;
        file->Get(name);
        CTvx_Matrix m;
        m.Load(file);
        const char* n = name.empty() ? nullptr : name.c_str();
        if (IsBound()) GetHost()->setname(GetTwin(), n);
        SetName(n);
        SetMatrix(m);
        matrix = m;
        return true;
    }
    // The list's "END " is looked at, not consumed: closing the record does that.
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("NODE") || tag == fourcc("MMOV") || tag == fourcc("CFOV"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == fourcc("NODE")) {
                CTvx_Node::Load(&sub);
            } else if (tag == fourcc("MMOV")) {
                CTvx_Movable::Load(&sub);
            } else {
                float fov = 0.0f;
                sub.Get(fov);
                // A degenerate angle would reach the view as a zero, negative or infinite window.
                if (sub.IsError() == 0 && usable_fov(fov)) setfov(fov);
            }
            return true;
        });
    if (IsBound()) GetHost()->setname(GetTwin(), GetName());
    matrix = GetMatrix();
    return true;
}

bool CTvx_OriginalCamera::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    mark_initialised();
    CTvx_Matrix matrix;
    if (!read_record(file, matrix)) return false;
    bind_camera_twin(matrix);
    return file->IsError() == 0;
}

void CTvx_OriginalCamera::bind_camera_twin(const CTvx_Matrix& matrix) {
    using tvx::scene::Twin;
    using tvx::scene::TwinHost;
    TwinHost* host = IsBound() ? GetHost() : nullptr;
    Twin* twin = GetTwin();
    if (host) {
        host->setmesh(twin, this);
        host->setid(twin, getID());
        host->addmotion(twin, GetName());
        host->settransform(twin, matrix);
        host->setpivot(twin, matrix);
        host->setreferencematrix(twin, matrix);
        host->settransforminitialvalue(twin, matrix);
        host->setyon(twin, kYon);
        if (!fov_default_) host->setfov(twin, fov_);
    }
    initFileFov();
    // Old worlds stored the angle of another projection convention. Only angles whose converted
    // value is again a field of view are converted; the twin keeps the stored one.
    if (host && host->getlegacyprojection() && fov_ > 0.0f && fov_ < float(std::numbers::pi / 2)) {
        const float t = float(std::tan(double(fov_)));
        pdist_ = 1.0f / t;
        fov_ = 2.0f * float(std::atan(0.5 * double(t)));
        fov_default_ = false;
    }
    if (!host) return;
    host->addcamera(twin, parent_twin(this));
    // The flag and the start camera are read as they stand now: a header that follows the
    // cameras in the file comes too late for them.
    const int32_t start = host->getstartcameraid();
    if (start < 0 || host->getid(twin) == start) host->setwindowcamera(twin);
    host->setoriginalparent(twin, host->getparent(twin));
    host->setglobalxform(twin, host->computeglobalxform(twin));
}
