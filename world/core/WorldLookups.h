// Searches that join the engine's node tree and the world's scene graph.
#pragma once

class CTvx_Container;
class CTvx_Node;
class CTvx_Object;
class CTvx_Texture;
class SWnode;
class SWworld;

// Depth first from `from` (a node before its children, children in order): the first movable
// node bound to the engine node; none when none is.
SWnode* NodeFromTarvNode(SWnode* from, CTvx_Node* node);
// Pre-order over the engine node, its following siblings and all their descendants: the first
// whose name equals the text ignoring case; none when none does.
CTvx_Node* FindTarvNode(CTvx_Node* from, const char* name);
// The same walk: the first container among whose direct children `child` stands. The two names
// are one search.
CTvx_Container* GetTarvParent(CTvx_Container* from, CTvx_Container* child);
CTvx_Container* scanforchild(CTvx_Container* from, CTvx_Container* child);
// The first texture of the engine object's texture groups whose name equals the text exactly;
// none for no object or no text.
CTvx_Texture* FindTexture(const CTvx_Object* object, const char* name);
// Registers the materials of every mesh of the walk from `from` with the world's material
// manager.
void BuildMaterialManagerStuff(SWworld* world, CTvx_Container* from);
