// A key of the world's keyboard: its code and its name.
#pragma once

#include "interact/Text.h"

#include <cstdint>

class CTvx_Key {
public:
    CTvx_Key(int32_t code, const char* name) : code_(code), name_(tvx::interact::copy_text(name)) {}

    int32_t GetCode() const { return code_; }
    const char* GetName() const { return name_.get(); }

private:
    int32_t code_;
    tvx::interact::Text name_;
};
