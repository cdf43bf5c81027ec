// Dequantisation tables of the RT24 speech codec: voicing levels, log energies and the line
// spectral frequency differences of the ten LSF codes.
#pragma once

extern const float Pv_Table24[16];
extern const float Energy_Table24[64];
extern const float lspdiff24_0[8];
extern const float lspdiff24_1[16];
extern const float lspdiff24_2[16];
extern const float lspdiff24_3[16];
extern const float lspdiff24_4[16];
extern const float lspdiff24_5[16];
extern const float lspdiff24_6[8];
extern const float lspdiff24_7[8];
extern const float lspdiff24_8[8];
extern const float lspdiff24_9[8];
