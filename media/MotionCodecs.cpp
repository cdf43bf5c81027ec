// The motion codecs' identities and record readers.
#include "media/MotionCodecs.h"

// Gives each motion codec its identity at construction, through one describe call carrying a
// four-character tag, the motion kind, a name and a description.
SWcodec_motion_uncompressed::SWcodec_motion_uncompressed() {
    describe("KSUN", kMotion, "None", "No compression", 0, false);
}

SWcodec_motion_spline::SWcodec_motion_spline() {
    describe("KSPS", kMotion, "Spline", "Cubic fitting keyframe compression", 0, false);
}

SWcodec_motion_wavelet::SWcodec_motion_wavelet() {
    describe("KWVS", kMotion, "Wavelet", "Wavelet keyframe compression", 1, true);
}
