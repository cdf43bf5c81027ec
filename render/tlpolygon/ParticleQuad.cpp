// A particle's quad written as polygon-list triangles.
#include "render/tlpolygon/ParticleQuad.h"

#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "render/tlpolygon/VVClipper.h"

namespace {

// Header words of a particle's two triangles: textured (5 floats per vertex, 2 colour words,
// constant shading, one texture layer, texture alpha, an alpha word) and plain (3 floats, 1 colour
// word, constant shading, an alpha word).
constexpr uint32_t kTexturedHeader = 0xA0001245u;
constexpr uint32_t kPlainHeader = 0x80000223u;
// Ties the literals to the layout, so a change to the header bits stops the build. For the
// textured word: 1 << 12 is 0x1000, kind 2 << 8 is 0x200, 2 colours << 5 is 0x40, plus 5 floats.
static_assert(kTexturedHeader == tvx::render::tl::make_header(tvx::render::tl::kKindConstant, 1, 5, 2,
                                                      tvx::render::tl::kTransparent | tvx::render::tl::kTextureAlpha));
static_assert(kPlainHeader == tvx::render::tl::make_header(tvx::render::tl::kKindConstant, 0, 3, 1, tvx::render::tl::kTransparent));

}  // namespace

// Expects corners already projected, with 1/z in z, and listed in order round the quad. Unlike
// draw_line it drops nothing: without a clipper both triangles are stored whatever their outcodes,
// so passing none is only for quads inside the view.
void tvx::render::tl::add_particle_quad(CTvx_TLPolygonList* list, CTvx_VVClipper* clipper,
                                const tvx::scene::ParticleQuad& quad) {
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const CTvx_Vector* projected = quad.corners;
    uint8_t codes[4];
    for (int k = 0; k < 4; ++k) {
        uint8_t code = tvx::render::outcode::kProjected;
        // A corner at (1.2, -1.5) gets 1 and 8 on top of kProjected; one at exactly 1 or -1 gets
        // no plane bit.
        if (projected[k].x > 1.0f) code |= 1;
        else if (projected[k].x < -1.0f) code |= 2;
        if (projected[k].y > 1.0f) code |= 4;
        else if (projected[k].y < -1.0f) code |= 8;
        codes[k] = code;
    }

    const bool textured = quad.texture != nullptr;
    // Textured: header 0, alpha 1, bilinear flag 2, texture 3. Plain: just the first two.
    Slot* block = list->AllocTLHeader(textured ? polygon_block_slots(kKindConstant, 1, true)
                                               : polygon_block_slots(kKindConstant, 0, true));
    block[kHeaderSlot].set_word(textured ? kTexturedHeader : kPlainHeader);
    // Both headers carry kTransparent, so the alpha slot is filled for plain quads too; the top
    // byte of quad.colour is not copied into it.
    block[alpha_slot(kKindConstant)].set_word(0);
    if (textured) {
        block[layer_bilinear_slot(kKindConstant, 0, true)].set_word(0);
        // The slot keeps a bare pointer, so the texture has to outlive the use of this block.
        block[layer_texture_slot(kKindConstant, 0, true)].set_pointer(quad.texture);
    }
    static constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
    CTvx_TLPolygon* polygons[2];
    polygons[0] = list->AllocTLPolygons(2);
    polygons[1] = polygons[0]->next;
    list->AddTLPolygons(polygons[0]);
    // These counts must agree with the header word, from which readers work out the data size: 2 +
    // 3 * 5 = 17 words textured, 1 + 3 * 3 = 10 plain.
    const int32_t colours = textured ? 2 : 1;
    const int32_t floats = textured ? 5 : 3;
    for (int i = 0; i < 2; ++i) {
        uint32_t* words = list->AllocTLData(colours + 3 * floats);
        if (textured) {
            // The base colour comes first, then the layer's; a textured particle puts its colour
            // on the layer and leaves the base 0.
            words[0] = 0;
            words[1] = quad.colour;
        } else {
            words[0] = quad.colour;
        }
        uint32_t* vertex = words + colours;
        for (int corner : kCorners[i]) {
            set_float(vertex, kVertexX, projected[corner].x);
            set_float(vertex, kVertexY, projected[corner].y);
            set_float(vertex, kVertexW, projected[corner].z);
            if (textured) {
                set_float(vertex, 3, kUV[corner][0]);
                set_float(vertex, 4, kUV[corner][1]);
            }
            vertex += floats;
        }
        polygons[i]->header = block;
        polygons[i]->vertices = words;
    }
    if (clipper) {
        for (int i = 0; i < 2; ++i) {
            // Clipping waits until both triangles have their header and vertices.
            const uint8_t tri[3] = {codes[kCorners[i][0]], codes[kCorners[i][1]], codes[kCorners[i][2]]};
            clipper->Clip(polygons[i], tri, list);
        }
    }
}
