// Test-only meshes for the material manager: one triangle per given material over three shared
// vertices, built in code.
#pragma once

#include <initializer_list>
#include <memory>

class CTvx_Material;
class CTvx_MovableMesh;

namespace tvxtest {

// A mesh of one triangle per given material (null for none; at most four), named when a name is
// given.
std::unique_ptr<CTvx_MovableMesh> mesh_with(std::initializer_list<CTvx_Material*> materials,
                                            const char* name = nullptr);

}  // namespace tvxtest
