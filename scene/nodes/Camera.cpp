// The camera node: construction, its record in both layouts and the binding of its twin.
#include "scene/nodes/Camera.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/Object.h"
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

namespace {

// Keeps the normalised axis finite for a degenerate matrix.
constexpr float kFitSmallestNormal = 1.17549435e-38f;
constexpr float kFitLargestFloat = 3.40282347e38f;
// The depth fit never lets the near depth fall below this share of the far depth.
constexpr float kMinNearDepthShare = 0.0001f;

CTvx_Vector fit_axis(const CTvx_Matrix& m) {
    const float x = 0.0f, y = 0.0f, z = -1.0f;
    const CTvx_Vector v{m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
                        m(2, 0) * x + m(2, 1) * y + m(2, 2) * z};
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kFitSmallestNormal);
    return {v.x / l, v.y / l, v.z / l};
}

}  // namespace

bool CTvx_OriginalCamera::FitDepth(const CTvx_Matrix& m, CTvx_Object* object) {
    if (!object) return false;
    const CTvx_Vector eye = m.gettranslation();
    const CTvx_Vector d = fit_axis(m);
    float far = 0.0f;
    float near = kFitLargestFloat;
    CTvx_Node* first = object->GetNode();
    for (CTvx_Container* c = first; c; c = c->Enumerate(first)) {
        if (!c->HasID(tvx::fourcc("MESH"))) continue;
        CTvx_Node* node = CTvx_Node::AsNode(c);
        const CTvx_BoundBox* box = node ? node->GetBoundBox() : nullptr;
        if (!box || box->maxx < box->minx) continue;
        for (const CTvx_Vector& corner : box->tverts) {
            const float z = (corner.x - eye.x) * d.x + (corner.y - eye.y) * d.y + (corner.z - eye.z) * d.z;
            if (z > far) far = z;
            if (z < near) near = z;
        }
    }
    if (!(far > 0.0f)) return false;
    if (far * kMinNearDepthShare > near) near = far * kMinNearDepthShare;
    SetFocalDistance((far + near) * 0.5f);
    SetFocalRange(far - near);
    return true;
}
