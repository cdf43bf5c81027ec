// The polygon list that loaders build and the mesh triangulates.
#include "scene/mesh/GenericPolygon.h"

#include "scene/mesh/Mesh.h"

#include <algorithm>
#include <new>

CTvx_GenericPolygon::CTvx_GenericPolygon(int32_t count_, bool hasUV_, const int32_t* vids, const int32_t* uvids,
                                         uint32_t edges_, CTvx_Material* m, bool copy)
    : count(count_), hasUV(hasUV_), edges(edges_), material(m) {
    if (!copy) {
        vertexIds = const_cast<int32_t*>(vids);
        uvIds = const_cast<int32_t*>(uvids);
        return;
    }
    ownsArrays = true;
    if (!vids || count_ <= 0) return;
    vertexIds = new (std::nothrow) int32_t[size_t(count_)];
    if (vertexIds) std::copy(vids, vids + count_, vertexIds);
    if (hasUV_ && uvids) {
        uvIds = new (std::nothrow) int32_t[size_t(count_)];
        if (uvIds) std::copy(uvids, uvids + count_, uvIds);
    }
    // A polygon whose copies could not be made has no corners rather than missing arrays.
    if (!vertexIds || (hasUV_ && uvids && !uvIds)) {
        free_arrays();
        count = 0;
    }
}

CTvx_GenericPolygon::CTvx_GenericPolygon(const CTvx_Mesh& mesh, const CTvx_Triangle* t, int32_t withUV)
    : ownsArrays(true) {
    if (!t) return;
    count = 3;
    hasUV = withUV != 0;
    edges = t->edges;
    material = mesh.GetTriangleMaterial(*t);
    vertexIds = new (std::nothrow) int32_t[3];
    if (hasUV) uvIds = new (std::nothrow) int32_t[3];
    if (!vertexIds || (hasUV && !uvIds)) {
        free_arrays();
        count = 0;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        vertexIds[k] = mesh.has_index() ? mesh.GetIndex(*t, CTvx_Mesh::kIdxVert + k) : 0;
        if (hasUV) uvIds[k] = mesh.has_index() ? mesh.GetIndex(*t, CTvx_Mesh::kIdxUV + k) : 0;
    }
}

CTvx_GenericPolygon::~CTvx_GenericPolygon() {
    // The followers are deleted one after another rather than each by its predecessor, so a
    // list of a million polygons does not recurse a million calls deep.
    CTvx_GenericPolygon* p = next;
    next = nullptr;
    while (p) {
        CTvx_GenericPolygon* following = p->next;
        p->next = nullptr;
        delete p;
        p = following;
    }
    free_arrays();
}

void CTvx_GenericPolygon::Add(CTvx_GenericPolygon* p) {
    CTvx_GenericPolygon* last = this;
    while (last->next) last = last->next;
    last->next = p;
}

void CTvx_GenericPolygon::free_arrays() {
    if (ownsArrays) {
        delete[] vertexIds;
        delete[] uvIds;
    }
    vertexIds = nullptr;
    uvIds = nullptr;
}
