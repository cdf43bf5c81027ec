// The records a merge keeps of every object it moved into the world: the object's old and new
// name and id, so that references can be rewritten and the object found again for hiding and
// unloading.
#pragma once

#include "fileformat/List.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <string>

class CTvx_Material;
class CTvx_Sound;
class CTvx_SpriteBank;
class CTvx_SubWorld;
class CTvx_Texture;
class CTvx_ToolTip;
class SWactionnode;
class SWevent;
class SWexpressionnode;
class SWnode;

class CTvx_SW_Node : public SWlistnode {
public:
    CTvx_SW_Node() = default;
    ~CTvx_SW_Node() override = default;

    // Both names become copies of the text; none gives the empty name.
    void SetOldName(const char* name);
    void SetNewName(const char* name);
    const char* GetOldName() const { return oldname_.c_str(); }
    const char* GetNewName() const { return newname_.c_str(); }
    // Sets both ids.
    void SetOldID(uint32_t id) { oldid_ = newid_ = id; }
    void SetNewID(uint32_t id) { newid_ = id; }
    uint32_t GetOldID() const { return oldid_; }
    uint32_t GetNewID() const { return newid_; }
    // The next candidate name: the old name followed by the decimal counter (Box0, Box1, ...).
    // Answers false, changing nothing, once the counter has used every value.
    bool ChangeNewName();
    // The next candidate id, counting from 1; false, changing nothing, once no value is left.
    bool ChangeNewID();

    CTvx_SW_Node* GetNext() const { return static_cast<CTvx_SW_Node*>(next); }

private:
    std::string oldname_;
    std::string newname_;
    uint32_t oldid_ = 0;
    uint32_t newid_ = 0;
    uint32_t namecounter_ = 0;
    uint32_t idcounter_ = 0;
    bool namesexhausted_ = false;
};

// One kind of record per kind of merged object; each refers to the object without owning it.
template <class T>
class CTvx_SW_ObjectNode : public CTvx_SW_Node {
public:
    explicit CTvx_SW_ObjectNode(T* object = nullptr) : object_(object) {}
    T* GetObject() const { return object_; }
    void SetObject(T* object) { object_ = object; }

private:
    T* object_;
};

using CTvx_SW_TextureNode = CTvx_SW_ObjectNode<CTvx_Texture>;
using CTvx_SW_MaterialNode = CTvx_SW_ObjectNode<CTvx_Material>;
using CTvx_SW_SoundNode = CTvx_SW_ObjectNode<CTvx_Sound>;
using CTvx_SW_ExpressionNode = CTvx_SW_ObjectNode<SWexpressionnode>;
using CTvx_SW_TooltipNode = CTvx_SW_ObjectNode<CTvx_ToolTip>;
using CTvx_SW_EventNode = CTvx_SW_ObjectNode<SWevent>;
using CTvx_SW_ActionNode = CTvx_SW_ObjectNode<SWactionnode>;
using CTvx_SW_World = CTvx_SW_ObjectNode<CTvx_SubWorld>;
using CTvx_SW_SpriteNode = CTvx_SW_ObjectNode<CTvx_SpriteBank>;

// A merged scene-graph node, with what the placement needs to know of it.
class CTvx_SW_SceneGraphNode : public CTvx_SW_ObjectNode<SWnode> {
public:
    explicit CTvx_SW_SceneGraphNode(SWnode* node = nullptr) : CTvx_SW_ObjectNode<SWnode>(node) {}
    // The parent's name at merge time (empty without a parent).
    std::string parentname;
    // A movable node's local transform at merge time.
    CTvx_Matrix transform;
    // The node was a direct child of the downloaded file's root.
    bool toplevel = false;
    // The node's hidden flag before its instance was hidden.
    bool savedhidden = false;
};

class CTvx_SW_Nodes : public SWlist {
public:
    void Add(CTvx_SW_Node* node) { add(node); }
    CTvx_SW_Node* GetFirst() const { return static_cast<CTvx_SW_Node*>(getfirst()); }
    // The first record whose old name (Get) or new name (Check) equals the text; none for none.
    CTvx_SW_Node* Get(const char* name) const;
    CTvx_SW_Node* Check(const char* name) const;
    // The first record whose old id (Get) or new id (Check) equals the value.
    CTvx_SW_Node* Get(uint32_t id) const;
    CTvx_SW_Node* Check(uint32_t id) const;
};
