// A point or direction of three floats: the value type every subsystem speaks positions in.
#pragma once

class CTvx_HunkFile;
class CTvx_Quaternion;

class CTvx_Vector {
public:
    // Left unset on purpose: vertex arrays are allocated in bulk and filled right after.
    CTvx_Vector() = default;
    constexpr CTvx_Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // The rotation Rx(x)·Ry(y)·Rz(z) of the three components taken as angles in radians.
    CTvx_Quaternion quaternion() const;

    // Reads x, y, z; answers true even on a short record (missing components read as 0), which
    // callers rely on.
    bool Load(CTvx_HunkFile* hunk);
    // Writes nothing: vectors are never written on their own.
    bool Save(CTvx_HunkFile* hunk) const;

    float x, y, z;
};
