// The natives of com/tarvex/world/NodeUtil: walking and rebuilding the scene graph, node
// transforms in local and world space, visibility, and the materials of meshes.
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/NodeEdits.h"
#include "plugin/java/Natives.h"
#include "scene/materials/MaterialManager.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <optional>
#include <string>

using tvx::plugin::MaterialValues;

namespace tvx::plugin::natives {

namespace {

// The cast itself checks nothing: it relies on the lookup being given the matching kind. A null
// from the lookup stays null, and callers test for it.
SWmovable* movable(const NativeFrame& frame, jint handle) {
    return static_cast<SWmovable*>(frame.node(handle, kJavaNodeMovable));
}

// As with movable(), the kind in the lookup and the type in the cast must agree.
SWmeshnode* mesh(const NativeFrame& frame, jint handle) {
    return static_cast<SWmeshnode*>(frame.node(handle, kJavaNodeMesh));
}

// Only looks at the pending exception and does not clear it, so Java sees it once the native
// returns.
bool java_failed(JRIEnv* env) { return env->functions->ExceptionOccurred(env) != 0; }

// One colour object of the material data: absent when Java left it null.
bool read_colour(JRIEnv* env, jref data, JRIFieldID field, std::optional<std::array<float, 3>>& out) {
    const jref colour = env->functions->GetFieldObject(env, data, field);
    // Tested before the null check, so that a read which raised an exception is not mistaken for a
    // colour Java left null.
    if (java_failed(env)) return false;
    // Success with `out` left empty; ApplyMaterial then keeps the material's current colour.
    if (!colour) return true;
    float rgb[3];
    if (!RGBIn(env, colour, rgb)) return false;
    out = std::array<float, 3>{rgb[0], rgb[1], rgb[2]};
    return true;
}

// The whole material data, colours included, before the native enters. False for no machine or
// a Java exception, which stays pending.
bool read_material_data(JRIEnv* env, jref data, MaterialValues& v) {
    const NSJavaIds* ids = JavaDataIds();
    // Returning false makes setMaterialAt stop before it enters the world, so no half-read data
    // reaches a material.
    if (!ids || !data) return false;
    const JRIFunctions* f = env->functions;
    v.render_method = f->GetFieldInt(env, data, ids->md_renderMethod);
    // Pairs each Java field with its member, so the loop can put one exception check between any
    // two reads. A new float value needs a row here, and a place in the argument list of
    // write_material_data.
    const struct {
        JRIFieldID id;
        float* to;
    } floats[] = {{ids->md_kA, &v.k_ambient},         {ids->md_kD, &v.k_diffuse},
                  {ids->md_kS, &v.k_specular},        {ids->md_smoothness, &v.smoothness},
                  {ids->md_transparancy, &v.transparency}, {ids->md_texOpacity, &v.tex_opacity},
                  {ids->md_bump, &v.bump},            {ids->md_reflection, &v.reflection},
                  {ids->md_selfIllum, &v.self_illum}, {ids->md_refraction, &v.refraction},
                  {ids->md_smoothAngle, &v.smooth_angle}};
    for (const auto& field : floats) {
        // Checks the call before this one: on the first pass that is the render method, afterwards
        // the previous float.
        if (java_failed(env)) return false;
        *field.to = f->GetFieldFloat(env, data, field.id);
    }
    // The loop checks only before each read, so the last float needs this check of its own.
    if (java_failed(env)) return false;
    // The && stops at the first colour that fails, so no further field is read while an exception
    // is pending.
    return read_colour(env, data, ids->md_ambient, v.ambient) && read_colour(env, data, ids->md_diffuse, v.diffuse) &&
           read_colour(env, data, ids->md_specular, v.specular);
}

// The material's values into the data object, after the native has left: the constants, then the
// three colours, each call only while Java has raised nothing.
void write_material_data(JRIEnv* env, jref data, const MaterialValues& v) {
    const NSJavaIds* ids = JavaDataIds();
    if (!ids || !data) return;
    const JRIFunctions* f = env->functions;
    // One integer and eleven floats passed by position, so their order has to match the parameters
    // of the Java method.
    JRIValue constants[12];
    constants[0].i = v.render_method;
    const float values[11] = {v.k_ambient,  v.k_diffuse,    v.k_specular, v.smoothness,
                              v.transparency, v.tex_opacity, v.bump,       v.reflection,
                              v.self_illum, v.refraction,   v.smooth_angle};
    // Shifted by one to leave slot 0 to the render method: smoothness is values[3] and lands in
    // constants[4].
    for (int i = 0; i < 11; ++i) constants[i + 1].f = values[i];
    f->CallMethod(env, data, ids->md_setMaterialConstants, constants);
    // Holds references into `v`, which outlives the loop.
    const struct {
        JRIMethodID method;
        const std::optional<std::array<float, 3>>& colour;
    } colours[] = {{ids->md_SetAmbient, v.ambient}, {ids->md_SetDiffuse, v.diffuse}, {ids->md_SetSpecular, v.specular}};
    for (const auto& c : colours) {
        // On the first pass this catches an exception from the constants call. An absent colour
        // ends the loop and does not just skip its turn; values from ReadMaterial have all three.
        if (java_failed(env) || !c.colour) return;
        JRIValue rgb[3];
        for (int i = 0; i < 3; ++i) rgb[i].f = (*c.colour)[size_t(i)];
        f->CallMethod(env, data, c.method, rgb);
    }
}

// The node's transform in the space, or nothing for a stale handle; written after leaving.
void matrix_out(JRIEnv* env, jint tarv, jint node, jref matrix, int16_t space) {
    // Tested before entering, since without a target there is nothing to look up.
    if (!matrix) return;
    CTvx_Matrix m;
    {
        // The inner block ends the frame before Java's matrix is written; `m` is a copy, so it
        // needs nothing from the node afterwards.
        NativeFrame frame(tarv);
        SWmovable* n = movable(frame, node);
        // Leaves Java's matrix as it was instead of writing the default-built `m`.
        if (!n) return;
        m = tvx::plugin::NodeTransform(*n, space);
    }
    TarvMatrix2JavaMatrix(env, m, matrix);
}

void vector_out(JRIEnv* env, const CTvx_Vector& v, jref vector) { Vector3Out(env, v, vector); }

// The corner of the mesh's extent: minimum or maximum.
void extent_out(JRIEnv* env, jint tarv, jint node, jref vector, bool maximum) {
    if (!vector) return;
    CTvx_Vector v;
    {
        NativeFrame frame(tarv);
        SWmeshnode* m = mesh(frame, node);
        if (!m) return;
        // The stored extent is handed out as it is, with no node transform applied, so moving the
        // node does not change the answer here.
        const SWmeshinfo& info = m->getmeshinfo();
        v = maximum ? CTvx_Vector(info.maxx, info.maxy, info.maxz) : CTvx_Vector(info.minx, info.miny, info.minz);
    }
    vector_out(env, v, vector);
}

// The setters' common end: the new local transform, the step that lets the global transforms
// follow, and the refinement started again, in the order each setter gives.
enum class StepFirst : bool { kNo = false, kYes = true };
// Needs a frame whose world exists; callers ensure this by resolving `node` through the same frame
// first. Setters from a matrix step before the refinement restarts, the position setter after it.
void set_local(NativeFrame& frame, SWmovable& node, const CTvx_Matrix& local, StepFirst step_first) {
    node.settransform(local);
    if (step_first == StepFirst::kYes) StepWorldWithoutDrawing(frame);
    frame.world()->windows().InvalidateAntialiasing(false);
    if (step_first == StepFirst::kNo) StepWorldWithoutDrawing(frame);
}

// A Java matrix turned by `convert(node, m)` and written back (a null matrix reads as nothing);
// the matrix is read before the native enters and written after it leaves, since Java code never
// runs inside it.
template <class Convert>
void matrix_through(JRIEnv* env, jint tarv, jint node, jref matrix, Convert convert) {
    CTvx_Matrix m;
    // Also leaves when the matrix cannot be read, so nothing is converted or written back.
    if (!JavaMatrix2TarvMatrix(env, matrix, m)) return;
    {
        NativeFrame frame(tarv);
        SWmovable* n = movable(frame, node);
        if (!n) return;
        // `m` serves as input and output: it holds Java's matrix before this line and the
        // converted one after it.
        m = convert(*n, m);
    }
    TarvMatrix2JavaMatrix(env, m, matrix);
}

// A setter from a Java matrix: `local(node, m, space)` answers the new local transform, or
// nothing for a value that is not finite or a space it does not know.
template <class Local>
void set_from_matrix(JRIEnv* env, jint tarv, jint node, jref matrix, jshort space, Local local) {
    // `local` may take its matrix by value, as LocalForOrientation does, or by reference, as
    // LocalForTransform does; the template accepts both.
    CTvx_Matrix m;
    if (!JavaMatrix2TarvMatrix(env, matrix, m)) return;
    // Opened once Java's matrix has been read and kept to the end, because set_local works through
    // it and nothing is written back to Java.
    NativeFrame frame(tarv);
    SWmovable* n = movable(frame, node);
    if (!n) return;
    // An empty result skips set_local altogether, so a refused value neither steps the world nor
    // restarts the refinement.
    if (const auto transform = local(*n, m, space)) set_local(frame, *n, *transform, StepFirst::kYes);
}

}  // namespace

// ---- tree ----

jint Java_com_tarvex_world_NodeUtil_getFirstNode(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv);
    // No node handle is looked up here that would come back null without a world, so the frame
    // itself must be tested before world() is used.
    if (!frame) return 0;
    SWnode* root = frame.world()->getrootnode();
    // Answers the root's first child, not the root; a caller goes on from there with
    // getNextSibling and getFirstChild.
    return root ? frame.handle(root->getchild(0)) : 0;
}

void Java_com_tarvex_world_NodeUtil_addChildToRoot(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    // The scene graph's root is no movable node: it never moves under itself.
    if (SWmovable* n = movable(frame, node)) tvx::plugin::AddChildToRoot(*frame.world(), *n);
}

jint Java_com_tarvex_world_NodeUtil_getType(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    // A handle that resolves to nothing shares the answer -1 with nodes that are neither mesh nor
    // camera.
    if (!n) return -1;
    // The type is a set of bits, so it is masked and not compared; a node with both bits would
    // answer as a mesh.
    if (n->gettype() & tvx::nodes::kNodeMesh) return 0;
    if (n->gettype() & tvx::nodes::kNodeCamera) return 1;
    return -1;
}

jint Java_com_tarvex_world_NodeUtil_getParent(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    // The lookup names no kind, so this also works for nodes that are not movable.
    return n ? frame.handle(n->getparent()) : 0;
}

jint Java_com_tarvex_world_NodeUtil_getNextSibling(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    return n ? frame.handle(n->getnextsibling()) : 0;
}

jint Java_com_tarvex_world_NodeUtil_getFirstChild(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    return n ? frame.handle(n->getchild(0)) : 0;
}

jint Java_com_tarvex_world_NodeUtil_getChildCount(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    // Zero means either no children or a handle that did not resolve; Java cannot tell the two
    // apart.
    return n ? n->getnumchildren() : 0;
}

jint Java_com_tarvex_world_NodeUtil_getChildAt(JRIEnv*, jref, jint tarv, jint node, jint index) {
    NativeFrame frame(tarv);
    SWnode* n = frame.node(node);
    // None for a negative index or one at or past the child count.
    return n ? frame.handle(n->getchild(index)) : 0;
}

void Java_com_tarvex_world_NodeUtil_disconnect(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    // Accepts nodes of other kinds too; DisconnectNode itself finds out whether there is an engine
    // node to unhook.
    if (SWnode* n = frame.node(node)) tvx::plugin::DisconnectNode(*n);
}

void Java_com_tarvex_world_NodeUtil_addChild(JRIEnv*, jref, jint tarv, jint parent, jint child) {
    NativeFrame frame(tarv);
    // Both handles are resolved in one frame, and both must be movable, before anything is
    // changed. The result of AddChild is dropped, so a refused loop looks to Java the same as a
    // stale handle.
    SWmovable* p = movable(frame, parent);
    SWmovable* c = movable(frame, child);
    // A child that is the parent or lies above it would close the tree into a loop: refused.
    if (p && c) tvx::plugin::AddChild(*p, *c);
}

// ---- names ----

void Java_com_tarvex_world_NodeUtil_setName(JRIEnv* env, jref, jint tarv, jint node, jref name) {
    if (!name) return;
    // Converted before the frame opens, since it calls into Java. `text` is declared first and so
    // outlives the frame that uses its characters.
    const Text text = Java2CText(env, name);
    if (!text) return;
    NativeFrame frame(tarv);
    if (SWnode* n = frame.node(node)) n->setname(text.get());
}

jref Java_com_tarvex_world_NodeUtil_getName(JRIEnv* env, jref, jint tarv, jint node) {
    // Holds a copy because the node's own characters are only reached inside the frame, while the
    // Java string is made after it has closed.
    std::string name;
    {
        NativeFrame frame(tarv);
        SWnode* n = frame.node(node);
        // A node without a name gives a null reference, as does a stale handle.
        if (!n || !n->getname()) return 0;
        name = n->getname();
    }
    return StringOut(env, name.c_str());
}

// ---- transforms ----

void Java_com_tarvex_world_NodeUtil_worldToNode(JRIEnv* env, jref, jint tarv, jint node, jref matrix) {
    // The matrix is changed in place in Java: the caller's own object receives the result.
    matrix_through(env, tarv, node, matrix, tvx::plugin::WorldToNode);
}

void Java_com_tarvex_world_NodeUtil_nodeToWorld(JRIEnv* env, jref, jint tarv, jint node, jref matrix) {
    matrix_through(env, tarv, node, matrix, tvx::plugin::NodeToWorld);
}

void Java_com_tarvex_world_NodeUtil_getNodePosition(JRIEnv* env, jref, jint tarv, jint node, jref vector,
                                                    jshort space) {
    if (!vector) return;
    // Declared outside the block so that the value outlives the frame and can be written to Java
    // afterwards.
    std::optional<CTvx_Vector> position;
    {
        NativeFrame frame(tarv);
        SWmovable* n = movable(frame, node);
        if (!n) return;
        position = tvx::plugin::NodePosition(*n, space);
    }
    // Any other space leaves the vector untouched.
    if (position) vector_out(env, *position, vector);
}

void Java_com_tarvex_world_NodeUtil_setNodePosition(JRIEnv* env, jref, jint tarv, jint node, jref vector,
                                                    jshort space) {
    if (!vector) return;
    CTvx_Vector v;
    // A vector that cannot be read ends the call before the world is entered.
    if (!Vector3In(env, vector, v)) return;
    NativeFrame frame(tarv);
    SWmovable* n = movable(frame, node);
    if (!n) return;
    // The local transform answers nothing for a value that is not finite.
    if (const auto local = tvx::plugin::LocalForPosition(*n, v, space))
        set_local(frame, *n, *local, StepFirst::kNo);
}

void Java_com_tarvex_world_NodeUtil_getNodeOrientation(JRIEnv* env, jref, jint tarv, jint node, jref matrix,
                                                       jshort space) {
    // Gives the whole matrix, translation included, just like getNodeTransform. Handing it back to
    // setNodeOrientation does not move the node, as that setter drops the translation.
    matrix_out(env, tarv, node, matrix, space);
}

void Java_com_tarvex_world_NodeUtil_setNodeOrientation(JRIEnv* env, jref, jint tarv, jint node, jref matrix,
                                                       jshort space) {
    // Turns the node in place: only the upper three rows of the matrix count, and their
    // translation is replaced by the node's own.
    set_from_matrix(env, tarv, node, matrix, space, tvx::plugin::LocalForOrientation);
}

void Java_com_tarvex_world_NodeUtil_getNodeTransform(JRIEnv* env, jref, jint tarv, jint node, jref matrix,
                                                     jshort space) {
    matrix_out(env, tarv, node, matrix, space);
}

void Java_com_tarvex_world_NodeUtil_setNodeTransform(JRIEnv* env, jref, jint tarv, jint node, jref matrix,
                                                     jshort space) {
    // Unlike setNodeOrientation, this can move the node, because the matrix's translation is
    // applied too.
    set_from_matrix(env, tarv, node, matrix, space, tvx::plugin::LocalForTransform);
}

void Java_com_tarvex_world_NodeUtil_getMinVertexPosition(JRIEnv* env, jref, jint tarv, jint node, jref vector) {
    // Takes the minimum of each axis separately, so the point is a corner of the box and need not
    // be a vertex of the mesh.
    extent_out(env, tarv, node, vector, false);
}

void Java_com_tarvex_world_NodeUtil_getMaxVertexPosition(JRIEnv* env, jref, jint tarv, jint node, jref vector) {
    extent_out(env, tarv, node, vector, true);
}

// ---- visibility and feedback ----

jbool Java_com_tarvex_world_NodeUtil_isVisible(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    // False for a hidden mesh, but also for a stale handle or a node that is not a mesh.
    return m && !m->gethidestatus();
}

void Java_com_tarvex_world_NodeUtil_setVisible(JRIEnv*, jref, jint tarv, jint node, jbool visible) {
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    if (!m) return;
    // The node stores the opposite sense, hidden and not visible, so the flag is inverted; any
    // nonzero value from Java counts as visible.
    m->sethidestatus(visible == 0);
    // Reached only when the mesh was found, which also means the frame has a world to ask for its
    // windows.
    frame.world()->windows().InvalidateAntialiasing(false);
}

jbool Java_com_tarvex_world_NodeUtil_isBBVisible(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    // A handle that is not a mesh answers false, the same as a mesh whose box is off.
    return m && m->getboundboxstatus();
}

void Java_com_tarvex_world_NodeUtil_setBBVisible(JRIEnv*, jref, jint tarv, jint node, jbool visible) {
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    if (!m) return;
    // Stored in the same sense as Java's flag, unlike the hide status in setVisible.
    m->setboundboxstatus(visible != 0);
    frame.world()->windows().InvalidateAntialiasing(false);
}

void Java_com_tarvex_world_NodeUtil_setInteractivityFeedbackStatus(JRIEnv*, jref, jint tarv, jint node, jbool on) {
    NativeFrame frame(tarv);
    // Only the flag is set; the refinement is not started again as it is in the two setters above.
    if (SWmeshnode* m = mesh(frame, node)) m->setinteractivityfeedbackstatus(on != 0);
}

// ---- materials ----

jint Java_com_tarvex_world_NodeUtil_getMaterialCount(JRIEnv*, jref, jint tarv, jint node) {
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    // Runs before `m` is tested, so it cannot take the world for granted and checks the frame
    // first.
    CTvx_MaterialManager* manager = frame ? frame.world()->getmaterialmanager() : nullptr;
    return m && manager ? tvx::plugin::MeshMaterialCount(*manager, *m) : 0;
}

void Java_com_tarvex_world_NodeUtil_getMaterialAt(JRIEnv* env, jref, jint tarv, jint node, jint index, jref data) {
    if (!data) return;
    // Filled inside the frame and sent to Java after it, so no material pointer is used once the
    // frame has closed.
    MaterialValues values;
    {
        NativeFrame frame(tarv);
        SWmeshnode* m = mesh(frame, node);
        CTvx_MaterialManager* manager = frame ? frame.world()->getmaterialmanager() : nullptr;
        if (!m || !manager) return;
        CTvx_Material* material = tvx::plugin::MeshMaterialAt(*manager, *m, index);
        // No material: the data object is left as it was.
        if (!material) return;
        // Copies each value out while the material can still be reached.
        values = tvx::plugin::ReadMaterial(*material);
    }
    write_material_data(env, data, values);
}

void Java_com_tarvex_world_NodeUtil_setMaterialAt(JRIEnv* env, jref, jint tarv, jint node, jint index, jref data,
                                                  jbool unique, jbool all, jbyte aa) {
    if (!data) return;
    MaterialValues values;
    // Read completely before the frame opens; on failure no material is touched and any exception
    // stays pending for Java.
    if (!read_material_data(env, data, values)) return;
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    CTvx_MaterialManager* manager = frame ? frame.world()->getmaterialmanager() : nullptr;
    if (!m || !manager) return;
    // The index is not checked here: SetMeshMaterial applies nothing for one that matches no
    // material.
    tvx::plugin::SetMeshMaterial(*manager, *m, index, values, unique != 0, all != 0);
    // Only the lowest bit of `aa` counts: 3 passes true, 2 passes false. The refinement restarts
    // even when the index matched no material.
    frame.world()->windows().InvalidateAntialiasing((aa & 1) != 0);
}

void Java_com_tarvex_world_NodeUtil_replaceTextureColor(JRIEnv* env, jref, jint tarv, jint node, jref from, jref to,
                                                        jbool family, jint tolerance) {
    if (!from || !to) return;
    float old_rgb[3], new_rgb[3];
    // The second colour is read only if the first succeeded, so no Java call follows a failed one.
    if (!RGBIn(env, from, old_rgb) || !RGBIn(env, to, new_rgb)) return;
    // Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7: channels 255, 128 and
    // 0 give 0x00FF8000, the layout that ReplaceMeshTextureColor takes.
    const auto packed = [](const float (&c)[3]) {
        return uint32_t(RGBChannel(c[0])) << 16 | uint32_t(RGBChannel(c[1])) << 8 | uint32_t(RGBChannel(c[2]));
    };
    NativeFrame frame(tarv);
    SWmeshnode* m = mesh(frame, node);
    if (!m) return;
    tvx::plugin::ReplaceMeshTextureColor(*frame.world(), *m, packed(old_rgb), packed(new_rgb), family != 0, tolerance);
    // Follows the replacement whether or not a texture was found, since ReplaceMeshTextureColor
    // returns nothing to decide by.
    frame.world()->windows().InvalidateAntialiasing(false);
}

}  // namespace tvx::plugin::natives
