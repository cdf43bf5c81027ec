// The world's codec registry, filled once when the world is made.
#include "anim/codecs/MotionCodecs.h"
#include "anim/codecs/VertexCodecs.h"
#include "mediadecode/Codec.h"
#include "mediadecode/VoxDecode.h"
#include "media/SoundCodecs.h"
#include "scene/mesh/MeshCodecs.h"
#include "world/core/World.h"

// The order is the registration order stored files and lookups see: a lookup by name takes the
// first match, so the two vertex codecs named "None" answer in this order.
void SWworld::InitCodecs() {
    SWcodecs& c = *codecs_;
    c.addcodec(new SWcodec_motion_uncompressed);
    c.addcodec(new SWcodec_motion_spline);
    c.addcodec(new SWcodec_motion_wavelet);
    c.addcodec(new SWcodec_vertex_uncompressed);
    c.addcodec(new SWcodec_vertex_uncompressednotable);
    c.addcodec(new SWcodec_vertex_wavelet);
    c.addcodec(new SWcodec_vertex_waveletoptimized);
    c.addcodec(new SWcodec_vertex_cooked);
    c.addcodec(new SWcodec_sound_uncompressed);
    c.addcodec(new SWcodec_sound_wavelet);
    using namespace tvx::mediadecode;
    c.addcodec(new SWcodec_sound_tarsound(kCodecTarsoundACS48, "Tarsound ACS48", "Tarvex Tarsound ACS48"));
    c.addcodec(new SWcodec_sound_tarsound(kCodecTarsoundAC24, "Tarsound AC24", "Tarvex Tarsound AC24"));
    c.addcodec(new SWcodec_sound_tarsound(kCodecTarsoundACS20, "Tarsound ACS20", "Tarvex Tarsound ACS20"));
    c.addcodec(new SWcodec_sound_tarsound(kCodecTarsoundAC10, "Tarsound AC10", "Tarvex Tarsound AC10"));
    c.addcodec(new SWcodec_sound_tarsound(kCodecTarsoundAC8, "Tarsound AC8", "Tarvex Tarsound AC8"));
    c.addcodec(new SWcodec_sound_tarvoicert);
    c.addcodec(new SWcodec_sound_tarvoicesc);
    tvx::scene::add_mesh_codecs(c);
}
