// A polygon on its way to becoming a mesh's triangles: a singly linked list node with its corner
// ids, smooth-edge bits and material.
#pragma once

#include <cstdint>

class CTvx_Material;
class CTvx_Mesh;
class CTvx_Triangle;

class CTvx_GenericPolygon {
public:
    // All empty.
    CTvx_GenericPolygon() = default;
    // With `copy` and `vids` given the polygon owns copies of the count vertex ids, and of the
    // count uv ids when `hasUV` and `uvids` are given (else its uv ids are null). Without `copy`
    // it keeps the given pointers and does not own them.
    CTvx_GenericPolygon(int32_t count, bool hasUV, const int32_t* vids, const int32_t* uvids, uint32_t edges,
                        CTvx_Material* m, bool copy);
    // A 3-corner polygon owning copies of the triangle's vertex ids and, when `withUV` is not 0,
    // of its uv ids, with the triangle's edge bits and material; ids read 0 when the mesh has no
    // index data.
    CTvx_GenericPolygon(const CTvx_Mesh& mesh, const CTvx_Triangle* t, int32_t withUV);
    // Deletes every polygon that follows this one in its list, then frees its own arrays when it
    // owns them.
    ~CTvx_GenericPolygon();
    CTvx_GenericPolygon(const CTvx_GenericPolygon&) = delete;
    CTvx_GenericPolygon& operator=(const CTvx_GenericPolygon&) = delete;

    // Appends `p` (and the polygons that follow it) at the end of this list; walks the list, so
    // builders of long lists link through `next` with their own tail instead.
    void Add(CTvx_GenericPolygon* p);

    CTvx_GenericPolygon* next = nullptr;
    int32_t* vertexIds = nullptr;
    int32_t* uvIds = nullptr;
    int32_t count = 0;
    bool hasUV = false;
    uint32_t edges = 0;
    CTvx_Material* material = nullptr;
    bool ownsArrays = false;

private:
    void free_arrays();
};
