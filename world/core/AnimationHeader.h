// The animation header of a world file: the authoring tool's animation version, which decides
// old-format compatibility, and the start camera's matrix.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/math/Matrix.h"

#include <cstdint>

class CTvx_AnimationHeader : public CTvx_Container {
public:
    CTvx_AnimationHeader();
    ~CTvx_AnimationHeader() override;

    // Sub-records up to "END "; reads past a sub-record's end give zeros, so it never fails.
    bool Load(CTvx_HunkFile* file) override;

    int32_t GetAnimVersion() const { return anim_version_; }
    int32_t GetCameraFlag() const { return camera_flag_; }
    const CTvx_Matrix& GetInitialCameraMatrix() const { return camera_matrix_; }
    uint8_t GetCompatibility() const { return compatibility_; }
    int16_t GetValue1() const { return value1_; }
    int16_t GetValue2() const { return value2_; }

private:
    // A header without its "AHSB" sub-record keeps the world on the old-format side (0) and
    // leaves the world's camera alone (-1).
    int32_t anim_version_ = 0;
    CTvx_Matrix camera_matrix_;
    int32_t camera_flag_ = -1;
    uint8_t compatibility_ = 1;
    int16_t value1_ = 1;
    int16_t value2_ = 1;
};

// Writes the four characters of a four-character code, lowest byte first, and a NUL (5 bytes).
void SWid2string(uint32_t code, char* out);
