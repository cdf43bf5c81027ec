// The vertex animation codecs' identities.
#include "media/VertexCodecs.h"

// Gives each vertex codec its identity, handing describe() a four-character id, the vertex kind
// and its texts. VSUC and VSUN share the name "None", so the id, not the name, has to tell those
// two apart.
SWcodec_vertex_uncompressed::SWcodec_vertex_uncompressed() {
    describe("VSUC", kVertex, "None", "No compression", 0, false);
}

SWcodec_vertex_uncompressednotable::SWcodec_vertex_uncompressednotable() {
    describe("VSUN", kVertex, "None", "No compression, precomputed index table", 0, false);
}

SWcodec_vertex_wavelet::SWcodec_vertex_wavelet() { describe("VSWV", kVertex, "Wavelet", "Wavelet compression", 1, true); }

SWcodec_vertex_waveletoptimized::SWcodec_vertex_waveletoptimized() {
    describe("VSWO", kVertex, "Optimization", "Vertex path optimization, uncompressed", 1, false);
}

SWcodec_vertex_cooked::SWcodec_vertex_cooked() {
    describe("VSCK", kVertex, "Cooked", "No compression, does not need rematching", 0, false);
}
