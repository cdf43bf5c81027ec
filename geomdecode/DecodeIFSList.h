// The entry point of the compressed geometry decoder: streams in, one indexed face set per
// connected component out.
#pragma once

#include "geomdecode/Attributes.h"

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

// One decoded attribute of a component for meshToIFS: its values (empty: none) and its binding
// (null or empty: per position).
struct DecodedAttribute {
    const TMeshColorType* values = nullptr;
    const TMeshPropBindingType* binding = nullptr;
};

// Fills an empty face set from one decoded component. False (result 4) when a polygon corner
// names no corner of the triangles or a corner without a property; throws std::bad_alloc when
// memory (or the allocation hook) refuses.
bool meshToIFS(tvx::geomdecode::DecodeContext& ctx, const TMeshTopologyType& topology, const TMeshGeometryType& positions,
               const DecodedAttribute& color, const DecodedAttribute& normal, const DecodedAttribute& texCoord,
               VRIndexedFaceSet& faceSet);

// Applies a flags stream to the face sets: 1 when the stream is null, else 0. The stream is read
// from a copy of its bytes, which may throw std::bad_alloc.
int32_t binaryDecodeFlags(VCBitStream* flags, uint32_t count, VRIndexedFaceSet** faceSets);

// YIQ to RGB in double precision, each channel at most 1 and 0 when not above 0.
void yiq_to_rgb(const float yiq[3], float rgb[3]);
