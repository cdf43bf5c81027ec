// The face-set nodes the geometry decoder hands out: indexed face sets with their positions,
// texture coordinates, colours and normals, each a reference-counted node over plain arrays.
#pragma once

#include <cstdint>

// A multi-value array: `count` elements of `Components` values each, behind one owned pointer
// that the node holding the array frees on release.
template <class T, uint32_t Components>
struct VRMFArray {
    static constexpr uint32_t kComponents = Components;
    uint32_t count = 0;
    T* values = nullptr;

    void free() {
        delete[] values;
        values = nullptr;
        count = 0;
    }
};

class VRNode;
using VRMFInt32 = VRMFArray<int32_t, 1>;
using VRMFDWORD = VRMFArray<uint32_t, 1>;
using VRMFFloat = VRMFArray<float, 1>;
using VRMFVec2f = VRMFArray<float, 2>;
using VRMFVec3f = VRMFArray<float, 3>;
using VRMFColor = VRMFArray<float, 3>;
using VRMFString = VRMFArray<char*, 1>;
using VRMFNode = VRMFArray<VRNode*, 1>;

// Type codes of the node classes.
namespace tvx::geomdecode {
constexpr int32_t kTypeNode = 0;
constexpr int32_t kTypeGeometry = 10;
constexpr int32_t kTypeIndexedFaceSet = 11;
constexpr int32_t kTypeCoordinate = 12;
constexpr int32_t kTypeTextureCoordinate = 13;
constexpr int32_t kTypeColor = 14;
constexpr int32_t kTypeNormal = 15;
}  // namespace tvx::geomdecode

class VRNode {
public:
    VRNode() = default;
    virtual ~VRNode() = default;
    VRNode(const VRNode&) = delete;
    VRNode& operator=(const VRNode&) = delete;

    // Drops one reference; at zero frees what the node holds. Never deletes the node itself:
    // its owner does. Answers the references left.
    virtual int32_t release();

    int32_t GetType() const { return type_; }
    int32_t GetRefCount() const { return ref_count_; }

    // Empty in every node the decoder makes.
    VRMFNode aux;

protected:
    explicit VRNode(int32_t type) : type_(type) {}
    // The base release alone: true when the count reached zero now.
    bool drop_reference();

private:
    int32_t ref_count_ = 1;
    int32_t type_ = tvx::geomdecode::kTypeNode;
};

class VRGeometry : public VRNode {
public:
    VRGeometry() : VRNode(tvx::geomdecode::kTypeGeometry) {}

protected:
    explicit VRGeometry(int32_t type) : VRNode(type) {}
};

class VRCoordinate : public VRNode {
public:
    VRCoordinate() : VRNode(tvx::geomdecode::kTypeCoordinate) {}
    int32_t release() override;
    VRMFVec3f point;
};

class VRTextureCoordinate : public VRNode {
public:
    VRTextureCoordinate() : VRNode(tvx::geomdecode::kTypeTextureCoordinate) {}
    int32_t release() override;
    VRMFVec2f point;
};

class VRColor : public VRNode {
public:
    VRColor() : VRNode(tvx::geomdecode::kTypeColor) {}
    int32_t release() override;
    VRMFColor color;
};

class VRNormal : public VRNode {
public:
    VRNormal() : VRNode(tvx::geomdecode::kTypeNormal) {}
    int32_t release() override;
    VRMFVec3f vector;
};

// One decoded shape. Every index list that is set has as many entries as coordIndex, with its
// -1 entries at the same places; an attribute without an index list is given per position.
class VRIndexedFaceSet : public VRGeometry {
public:
    VRIndexedFaceSet() : VRGeometry(tvx::geomdecode::kTypeIndexedFaceSet) {}
    // At zero references: frees the index lists and releases the attribute nodes (deleting
    // those whose count reached zero), normals first and positions last.
    int32_t release() override;

    VRCoordinate* coord = nullptr;
    VRMFInt32 coordIndex;  // polygon corners, -1 after each polygon
    VRTextureCoordinate* texCoord = nullptr;
    VRMFInt32 texCoordIndex;
    VRColor* color = nullptr;
    VRMFInt32 colorIndex;
    int32_t colorMode = 1;
    VRNormal* normal = nullptr;
    VRMFInt32 normalIndex;
    uint8_t faceFlag0 = 1;
    uint8_t faceFlag1 = 1;
    uint8_t faceFlag2 = 1;
    uint8_t faceFlag3 = 1;
    float faceAngle = 0.0f;
};
