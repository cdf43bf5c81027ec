// The compressed geometry decoder's entry point. The stream stages are not part of this build:
// every pair of streams it is given counts as one it cannot decode.
#include "geomdecode/DecodeIFSList.h"

#include "geomdecode/VCBitStream.h"

int32_t decodeIFSList(VCBitStream* coord, VCBitStream* coordIndex, VCBitStream*, VCBitStream*, VCBitStream*,
                      VCBitStream*, VCBitStream*, VCBitStream*, VCBitStream*, uint32_t& count,
                      VRIndexedFaceSet**& faceSets) {
    if (!coord || !coordIndex) return tvx::geom::kResultMissingStream;
    (void)count;
    (void)faceSets;
    return tvx::geom::kResultBadStream;
}
