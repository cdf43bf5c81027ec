// Constant tables of the speech decoders' signal kernel: sines for the transforms and harmonic
// phases, the cubic B-spline weights of the cyclic interpolator and the synthesis weights that
// undo the interpolator's frequency response.
#pragma once

struct TarvoiceTables {
    float twiddle[129];  // sin(2*pi*k/512), a quarter wave
    float trigTBL[321];  // sin(2*pi*k/256), five quarter waves
    float trigTBL_32[321];
    float PolyIntpTable[64][4];  // B-spline weights at t = r/64
    float FHTWeights256[128];    // 0.5 / sinc^4((k+1)/256)
    // sinTBL[i] = sin(2*pi*i/256) and cosTBL[i] = cos(2*pi*i/256) for i = 0..256.
    const float* sinTBL() const { return trigTBL; }
    const float* cosTBL() const { return trigTBL + 64; }
};

// Built on first use from their defining formulas, each value the float nearest the exact one.
const TarvoiceTables& tarvoice_tables();
