// The name and id with which the interactivity block's node records begin.
#pragma once

class CTvx_HunkFile;
class SWnode;

namespace tvx::nodes {

// Reads a string and a 32-bit id into the node, through setname and setid.
void read_name_and_id(SWnode* node, CTvx_HunkFile* file);

}  // namespace tvx::nodes
