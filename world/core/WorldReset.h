// The per-node operations that the simulation's start and stop, and the action that resets
// nodes, run over the scene graph (through tvx::nodes::walk_nodes or visit_node). Each tests the
// node's type first and leaves nodes of other types alone.
#pragma once

class CTvx_Container;
class SWlist;
class SWnode;

namespace tvx::world {

// Movable nodes: with a motion and a legacy controller already there (none is made), the
// controller goes back to key 0; the completion count becomes 0.
void resetmotions(SWnode* node);
// Movable nodes: the legacy controller, if any, stops its rotation and translation; then every
// controller entry leaves the node, first to last. The channels stay in the world's running
// list: a legacy controller keeps stepping.
void resetdynamics(SWnode* node);
// Mesh nodes: the engine node back to the hide state it was loaded with.
void resethidden(SWnode* node);
// Particle-system nodes bound to their system: emission ends.
void stopparticleemission(SWnode* node);
// Every node but a root: appended to the hierarchy record (a list of SWresetHnode).
void recordhierarchy(SWnode* node, SWlist& record);
// Mesh nodes: the vertices back to the loaded ones.
void resetvertices(SWnode* node);
// Every node: its properties back to their initial values.
void resetnodeproperties(SWnode* node);
// Movable nodes: the legacy controller, if any, stops its play action.
void stopplayaction(SWnode* node);

// Over the container, its following siblings and all their descendants: every particle system
// is asked to drop its particles.
void killparticlesystems(CTvx_Container* from);

}  // namespace tvx::world
