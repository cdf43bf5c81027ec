// Fuzz target of speech scripts: the first byte picks the local time of the step (in units of
// 33 ms) and the second an extra morph vertex index of the face (-8 to 23), the rest is the body
// of a "BVSH" container record. The script is read, then played for one step on the six-vertex
// test face with its two morph targets, skin, bone and head: morph indices are checked, and no
// access leaves the face's arrays.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "anim/channels/MotionBVSpeech.h"
#include "mediadecode/BVSpeech.h"
#include "support/world/SpeechFace.h"
#include "world/core/World.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 64u * 1024u) return 0;
    const float ms = float(data[0]) * 33.0f;
    const int32_t extra = int32_t(data[1] % 32) - 8;
    CTvx_BVSpeech script;
    tvxfuzz::load_framed(&script, data + 2, size - 2, 300);
    SWworld world;
    const tvxtest::SpeechFace face = tvxtest::speech_face(world, true, extra);
    CTvx_MotionBVSpeech channel;
    channel.SetScript(&script);
    channel.SetMesh(face.mesh);
    channel.SetHeadNode(face.head);
    channel.SetDuration(10000.0f);
    channel.SeekTime(ms);
    return 0;
}
