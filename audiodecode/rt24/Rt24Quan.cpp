// RT24 frame unpacking and dequantisation.
#include "audiodecode/rt24/Rt24Quan.h"

#include "audiodecode/rt24/Rt24Tables.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"

#include <cmath>
#include <new>

using namespace tvx::audiodecode;

namespace {

// Field widths of a frame in stream order after voicing, pitch and energy: the ten LSF codes.
constexpr int kLspBits[kLpcOrder] = {3, 4, 4, 4, 4, 4, 3, 3, 3, 3};
constexpr float kMinPitch = 16.0f;
constexpr float kMaxPitch = 125.0f;
// LSF guards of the dequantiser: its own spacing and top, not those of the synthesis.
constexpr float kLsfTop = 3900.0f;
constexpr float kLsfSpacing = 40.0f;

}  // namespace

// The factor is 255/256 and the result is cut down, which keeps a harmonic at exactly 4000 Hz out:
// period 100 gives 49.8, so 49 and not 50.
int16_t getnHarm(float p) { return int16_t(p * 0.5f * 0.99609375f); }

// Rounds to the nearest count: period 50 has 24 harmonics, and pv = 0.6 makes 14 of them voiced.
int16_t getvHarm(float p, float pv) { return int16_t(float(getnHarm(p)) * pv + 0.5f); }

int VoxInitParam(VoxParam* param, vemRegistry* registry) {
    *param = VoxParam{};
    // Stops at the first registration that fails. The registry is given addresses inside the
    // record, so the record must stay in place while they are in use.
    bool ok = vemRegisterArray(registry, param->amplitudes, VEM_TYPE_FLOAT, kMaxHarmonics, "amplitudes") &&
              vemRegisterConstShort(registry, kLpcOrder, "lpc order") &&
              vemRegisterArray(registry, param->lpc, VEM_TYPE_FLOAT, kLpcOrder, "lpc") &&
              vemRegisterVariable(registry, &param->pv, VEM_TYPE_FLOAT, "pv") &&
              vemRegisterVariable(registry, &param->pitch, VEM_TYPE_FLOAT, "pitch") &&
              vemRegisterVariable(registry, &param->energy, VEM_TYPE_FLOAT, "resEnergy");
    return ok ? 0 : 1;
}

int VoxInitQuan24(VoxQuan24State** slot, vemRegistry* registry) {
    VoxQuan24State* q = new (std::nothrow) VoxQuan24State{};
    *slot = q;
    if (q == nullptr) return 1;
    static const float* const tables[kLpcOrder] = {lspdiff24_0, lspdiff24_1, lspdiff24_2, lspdiff24_3, lspdiff24_4,
                                                   lspdiff24_5, lspdiff24_6, lspdiff24_7, lspdiff24_8, lspdiff24_9};
    q->pfPvTable = Pv_Table24;
    q->wPvTableLength = 16;
    q->wPitchCodeCount = 256;
    q->pfEnergyTable = Energy_Table24;
    q->wEnergyTableLength = 64;
    for (int i = 0; i < kLpcOrder; ++i) {
        q->ppfLspDiffTables[i] = tables[i];
        // One entry for each value the code can take: 3 bits give 8 entries, 4 bits give 16.
        q->pwLspDiffLength[i] = uint16_t(1u << kLspBits[i]);
    }
    q->pRegistry = registry;
    q->pPostQuan = vemRegisterState(registry, "post quan");
    q->pPostUnquan = vemRegisterState(registry, "post unquan");
    if (q->pPostQuan == nullptr || q->pPostUnquan == nullptr) return 1;
    if (!vemRegisterConstShort(registry, 125, "max pitch") || !vemRegisterConstShort(registry, 16, "min pitch"))
        return 1;
    return 0;
}

void VoxFreeQuan24(VoxQuan24State** slot) {
    if (slot == nullptr) return;
    delete *slot;
    *slot = nullptr;
}

int VoxUnPackRT24(VoxQuan24State* state, const uint8_t* bits, uint16_t* readByte, uint8_t* readBit,
                  uint16_t length) {
    // Holds pointers to the caller's position, so each read below continues where the last one
    // ended. The order of the reads is the frame layout.
    const CBuffer buffer{bits, length, readByte, readBit};
    uint8_t v = 0;
    int fault = BitUnpackCBuffer(&buffer, &v, 4);
    state->wPvCode = v;
    fault |= BitUnpackCBuffer(&buffer, &v, 8);
    state->wPitchCode = v;
    fault |= BitUnpackCBuffer(&buffer, &v, 6);
    state->wEnergyCode = v;
    for (int i = 0; i < kLpcOrder; ++i) {
        fault |= BitUnpackCBuffer(&buffer, &v, kLspBits[i]);
        state->pwLspCode[i] = v;
    }
    // Read only to move past it: 4 + 8 + 6 + 35 LSF bits + 1 make 54, and the next frame starts
    // right after.
    fault |= BitUnpackCBuffer(&buffer, &v, 1);  // spare bit
    return fault != 0 ? VOX_CHECK_FAILED : VOX_OK;
}

float VoxLutPitch24(uint16_t code) {
    // 0.42745098 is the float nearest 109/255: code 0 gives 125 samples, code 255 gives 16.
    float p = float(code) * -0.42745098f + 125.0f;
    // The limits catch rounding at the ends and codes above 255. In between the period falls
    // evenly: code 100 gives about 82.25 samples.
    if (p < kMinPitch) p = kMinPitch;
    if (p > kMaxPitch) p = kMaxPitch;
    return p;
}

int VoxUnQuan24(VoxQuan24State* state, VoxParam* param) {
    // Pitch comes first because it decides how many harmonics share the energy.
    param->pitch = VoxLutPitch24(state->wPitchCode);
    int fault = ScalarLUT({state->pfPvTable, state->wPvTableLength}, state->wPvTableLength, state->wPvCode, &param->pv);
    float v = 0.0f;
    fault |= ScalarLUT({state->pfEnergyTable, state->wEnergyTableLength}, state->wEnergyTableLength,
                       state->wEnergyCode, &v);
    // The table value is a base-10 logarithm of an amplitude, squared below to an energy: v = 2
    // gives 100, then 149.88, then an energy of about 57508.
    const float a = float(std::pow(10.0, double(v)));
    const float b = a * 1.4988f;
    const float c = b * b;
    param->energy = c * 2.56f;

    const int n = getnHarm(param->pitch);
    VOX_REFUSE_IF(n < 1 || n > kMaxHarmonics);
    // A sine of amplitude amp has power amp * amp / 2, so n equal ones add up to the energy: 57508
    // over 49 harmonics gives about 48.4 each. The spectral shape comes from the LSFs alone.
    const float amp = float(std::sqrt(2.0 * double(param->energy) / double(n)));
    for (int i = 0; i < kMaxHarmonics; ++i) param->amplitudes[i] = i < n ? amp : 0.0f;

    float sum = 0.0f;
    for (int i = 0; i < kLpcOrder; ++i) {
        float d = 0.0f;
        fault |= ScalarLUT({state->ppfLspDiffTables[i], state->pwLspDiffLength[i]}, state->pwLspDiffLength[i],
                           state->pwLspCode[i], &d);
        // Codes hold distances, so each LSF builds on the one before: 300, 200 and 250 give 300,
        // 500 and 750 Hz.
        sum = i == 0 ? d : sum + d;
        param->lsf[i] = sum;
    }
    // Lowering the top LSF can crowd those below, so they are moved down until one has enough
    // room: 3700, 3880, 3950 become 3700, 3860, 3900. If the top is in range, nothing is moved.
    if (param->lsf[kLpcOrder - 1] > kLsfTop) {
        param->lsf[kLpcOrder - 1] = kLsfTop;
        for (int i = kLpcOrder - 2; i >= 0 && param->lsf[i] > param->lsf[i + 1] - kLsfSpacing; --i)
            param->lsf[i] = param->lsf[i + 1] - kLsfSpacing;
    }
    vemServiceState(state->pPostUnquan);
    // Lookup faults are reported only here, after param has been written, so on failure its
    // contents must not be used.
    return fault != 0 ? VOX_CHECK_FAILED : VOX_OK;
}
