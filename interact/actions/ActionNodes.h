// The action node classes of the kinds with settings of their own, with their defaults and the
// readers of their kinds' record tails (ReadTail). Every other kind uses the plain SWactionnode.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/math/Vector.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "interact/values/PropertyLink.h"
#include "scene/textures/TextureLink.h"

#include <cstdint>
#include <memory>
#include <optional>

class CTvx_HunkFile;
class CTvx_TexPROC;
class SWactionchannel;
class SWproperty2;

class SWplayactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    uint8_t morphmask = 0;
    bool subtree = true;
    bool repeat = false;
    int32_t repeatcount = 1;
    bool legacya = false, legacyb = false, legacyc = false;
    bool fromcurrent = false;
    int32_t startframe = 0;
    int32_t endframe = -1;  // to the end
    bool useretarget = false;
    double retargettime = 0.0;  // seconds
    double morphtime = 0.0;     // seconds
    uint32_t submotion = 0;
};

class SWseekactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    uint8_t morphmask = 0;
    bool subtree = true;
    int32_t keyframe = 0;
    double morphtime = 0.0;
    uint32_t submotion = 0;
};

class SWarcballactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    uint8_t buttonmodes[3] = {3, 6, 7};
    float speeds[6] = {100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f};
};

class SWtranslateactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    CTvx_Vector vector{0.0f, 0.0f, 0.0f};
    uint32_t period = 1000;  // ms
    bool repeat = false;
};

class SWrotateactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    CTvx_Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t period = 1000;
    bool repeat = false;
};

class SWsequenceactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override { return nullptr; }
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    SWlist unused;
    bool loop = false;
    SWevent* event = nullptr;
};

class SWstopsequencenode : public SWlistnode {
public:
    int32_t id = -1;
};

class SWstopsequenceactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    SWlist ids;  // of SWstopsequencenode
};

// A conditional test: the properties are cached weakly by handle and resolved again through the
// world when the cache is empty.
class SWconditionalactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override { return nullptr; }
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    void setproptotest(SWproperty2* p);
    void setproptocomparewith(SWproperty2* p);
    SWproperty2* getproptotest();
    SWproperty2* getproptocomparewith();

    uint32_t totesthandle = 0;
    uint32_t tocomparehandle = 0;
    bool result = false;
    std::optional<float> valuetotest;
    uint8_t testoperator = 1;
    bool onlywhenchanged = false;

private:
    SWproperty2* resolve(tvx::interact::PropertyLink& cache, uint32_t handle);
    tvx::interact::PropertyLink totest_;
    tvx::interact::PropertyLink tocompare_;
};

// A transform action owns its channel template.
class SWtransformactionnode : public SWactionnode {
public:
    SWtransformactionnode();
    ~SWtransformactionnode() override;
    SWactionnode* SClone() override { return nullptr; }
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    // Repeats 0 when the channel loops, else its repeat count; frames at 30 a second (truncated);
    // answers the channel's duration in milliseconds. Without a channel, as the plain node.
    int32_t GetDuration(int32_t& repeats, int32_t* frames) override;
    void StretchDuration(double factor) override;
    // The node keeps the channel, which takes the node's id as its action id.
    void SetController(SWactionchannel* channel);
    SWactionchannel* GetChannel() const { return channel_.get(); }

private:
    std::unique_ptr<SWactionchannel> channel_;
};

class SWstannode : public SWlistnode {
public:
    int32_t id = -1;
};

class SWstoptransformactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override { return nullptr; }
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    // Ignored when listed already.
    void AddControllerID(int32_t id);
    // Removes the first match.
    void RemoveControllerID(int32_t id);
    SWlist ids;  // of SWstannode
    bool stopall = false;
};

// Sets the background. A procedural texture read with the node belongs to it; a texture found
// by name is only linked, and the link clears when that texture is deleted.
class SWsetbackgroundactionnode : public SWactionnode {
public:
    SWsetbackgroundactionnode();
    ~SWsetbackgroundactionnode() override;
    SWactionnode* SClone() override;
    void SetTextureName(const char* name) { texturename_ = tvx::copy_text(name); }
    const char* GetTextureName() const { return texturename_.get(); }
    // Takes the texture over.
    void SetOwnedTexture(CTvx_TexPROC* texture);
    CTvx_TexPROC* GetOwnedTexture() const { return owned_.get(); }
    // Links a texture found by name.
    void SetFoundTexture(CTvx_Texture* texture) { found_.set(texture); }
    // The owned texture, else the found one.
    CTvx_Texture* GetTexture() const;

    float color[3] = {0.0f, 0.0f, 1.0f};
    uint32_t mode = 1;

private:
    tvx::Text texturename_;
    std::unique_ptr<CTvx_TexPROC> owned_;
    tvx::scene::TextureLink found_;
};

class SWhideunhideactionnode : public SWactionnode {
public:
    explicit SWhideunhideactionnode(bool hide = true) : hide(hide) {}
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool hide;
    bool subtree = false;
};

class SWresetactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool resetrotation = true;
    bool resettranslation = true;
    bool subtree = true;
    bool legacyfull = false;
};

class SWstereocameraactionnode : public SWactionnode {
public:
    explicit SWstereocameraactionnode(bool on = true) : on(on) {}
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    uint8_t stereotype = 1;
    bool on;
    float gradient = 1.0f / 6.0f;
    float offset = 1.0f;
};

class SWmorphactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override { return nullptr; }
};

class SWparticlesactionnode : public SWactionnode {
public:
    explicit SWparticlesactionnode(bool start = true) : start(start) {}
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool start;
    double unused = 0.0;  // read and not used
};

class SWplaysoundactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool loop = false;
    int32_t times = 1;
    uint32_t startposition = 0;
    uint32_t endposition = 0;  // to the end
};

class SWmessagetohostactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool isreference = false;
};

class SWimportzoactionnode : public SWactionnode {
public:
    explicit SWimportzoactionnode(const char* url = nullptr) : url_(tvx::copy_text(url)) {}
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    void seturltoset(const char* s) { url_ = tvx::copy_text(s); }
    const char* geturltoset() const { return url_.get(); }
    void setrootname(const char* s) { root_ = tvx::copy_text(s); }
    const char* getrootname() const { return root_.get(); }

    uint32_t word = 0xFFFFFFFFu;
    uint8_t bytes[2] = {1, 1};
    CTvx_Matrix placement;  // the identity
    bool useplacement = false;

private:
    tvx::Text root_;
    tvx::Text url_;
};

class SWunloadzoactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool first = false;
    bool second = true;
};

class SWhideunhidezoactionnode : public SWactionnode {
public:
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    bool hide = true;
    bool first = false;
    bool second = true;
};

class SWsetalteregoactionnode : public SWactionnode {
public:
    // 1 on, 2 toggle, 0 off.
    explicit SWsetalteregoactionnode(uint8_t mode = 1) : mode(mode) {}
    SWactionnode* SClone() override;
    bool ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t version) override;
    uint8_t mode;
};

// A Java callback. Its kind is its own, never the catalogue's: type 16, named "Java callback",
// holding the Java class and method names its record gives, which the engine hands to the host.
class SWjavacallbackactionnode : public SWactionnode {
public:
    static constexpr int32_t kType = tvx::interact::kActionJavaCallback;
    SWjavacallbackactionnode(const char* javaclass, const char* javamethod);
    // A callback with a private kind of the same names: a copy never shares this node's kind,
    // which dies with this node.
    SWactionnode* SClone() override;

private:
    SWaction own_kind_;
};

// The node class of a catalogue type id with its defaults (a transform node with its channel).
SWactionnode* make_action_node(int32_t type);
