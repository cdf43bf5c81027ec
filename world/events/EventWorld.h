// What the world's event runtime asks of the world that owns it: the answers that come from across
// the world rather than from one of its parts, and the host's Java call. The world implements it.
#pragma once

#include <cstdint>

class SWevent;
class SWexpression;
class SWproperty2;

namespace tvx::world {

class EventWorld {
public:
    // The expression compiler and the property look-ups, which reach every node, event, sound and
    // resource of the world.
    virtual SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr) = 0;
    virtual SWproperty2* getpropertyfromstring(const char* text, int32_t* error) = 0;
    virtual SWproperty2* getpropertyfromhandle(uint32_t handle) = 0;
    // The version of the loaded file, kept with the world's load state.
    virtual uint32_t GetLoadFileVersion() = 0;
    // The host's Java call of a Java-callback action.
    virtual void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method, const char* parameter) = 0;

protected:
    ~EventWorld() = default;
};

}  // namespace tvx::world
