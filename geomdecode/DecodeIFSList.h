// The entry point of the compressed geometry decoder: streams in, one indexed face set per
// connected component out.
#pragma once

#include <cstdint>

class VCBitStream;
class VRIndexedFaceSet;

// Decodes the streams (any may be null except the first two) into `count` new face sets in a
// new[] array. Answers 0, 1 when the positions or connectivity stream is missing, 4 when a
// stream cannot be decoded, 5 when memory runs out; on any result but 0 nothing is handed out.
int32_t decodeIFSList(VCBitStream* coord, VCBitStream* coordIndex, VCBitStream* color, VCBitStream* colorIndex,
                      VCBitStream* normal, VCBitStream* normalIndex, VCBitStream* texCoord,
                      VCBitStream* texCoordIndex, VCBitStream* flags, uint32_t& count,
                      VRIndexedFaceSet**& faceSets);
