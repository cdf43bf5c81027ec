// The maker's web address, which the newer-version warning and the upgrade page name. The reserved
// ".example" domain names no real host.
#pragma once

namespace tvx::plugin {

inline constexpr char kMakerWebAddress[] = "http://www.tarvex.example";

}  // namespace tvx::plugin
