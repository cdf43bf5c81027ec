// The per-frame vertex positions of one mesh node, which the vertex animation codecs fill and the
// mesh node owns once it is given the store.
#pragma once

#include "fileformat/math/Vector.h"
#include "fileformat/WeakLink.h"
#include "fileformat/Text.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>
#include <vector>

class SWcodec;
class SWnode;
class SWvertexanim;

namespace tvx::nodes {
// How the first refusal of a world's budget names the vertex tracks, and what becomes of a vertex
// animation whose frames do not fit.
inline constexpr const char* kVertexTracksWhat = "vertex tracks";
inline constexpr const char* kVertexTracksLeftOut = "meshes whose vertex frames are left out keep their rest shape";
}  // namespace tvx::nodes

// The head of a store's links (defined with the store).
tvx::WeakLinkBase** weak_link_head(SWvertexanim* store);

class SWvertexanim {
public:
    // One frame's positions, one per vertex; a frame may have none.
    using Frame = std::unique_ptr<CTvx_Vector[]>;

    SWvertexanim() = default;
    SWvertexanim(const SWvertexanim&) = delete;
    SWvertexanim& operator=(const SWvertexanim&) = delete;
    // Frees the name, every frame array, the frame table and the frame numbers, and clears every
    // link to the store (the vertex channels that play it).
    virtual ~SWvertexanim() { tvx::WeakLinkBase::ClearAll(links_); }

    // A copy of the name of the mesh the frames belong to; null clears it.
    void settargetname(const char* name) { targetname_ = tvx::copy_text(name); }
    const char* gettargetname() const { return targetname_.get(); }
    // The mesh node (not owned).
    void settarget(SWnode* node) { target_ = node; }
    SWnode* gettarget() const { return target_; }
    void setnumvertices(int32_t n) { numvertices_ = n; }
    int32_t getnumvertices() const { return numvertices_; }
    void setkeyframes(int32_t n) { keyframes_ = n; }
    int32_t getkeyframes() const { return keyframes_; }
    // The frame table for the codecs to fill: each entry owns its array, so no count kept beside
    // it can make the destructor free more or fewer arrays than exist.
    std::vector<Frame>* getvlist() { return &frames_; }
    // The frame numbers of a store that holds only some frames (entry j holds frame numbers[j]);
    // empty when the table holds every frame.
    std::vector<int32_t>* getframenumbers() { return &framenumbers_; }
    void setcodec(SWcodec* codec) { codec_ = codec; }
    SWcodec* getcodec() const { return codec_; }
    bool getmotionstatus() const { return motionstatus_; }
    // Switching off marks the store stopped; switching on clears the mark.
    void setmotionstatus(bool on) {
        motionstatus_ = on;
        stopped_ = !on;
    }
    bool getstopped() const { return stopped_; }

    // The positions of frame f (below 0 read as 0) and how many they are: the stored frame, or
    // the target mesh node's rest positions for a frame past the count, a store without frames
    // or a frame without an array; none for a frame missing from the frame-number table, or
    // without a target.
    const CTvx_Vector* getvertices(int32_t f, int32_t& count) const;
    const CTvx_Vector* getvertices(int32_t f) const {
        int32_t count = 0;
        return getvertices(f, count);
    }
    // One position of frame f; (0, 0, 0) where the frame has none or i is outside its positions.
    CTvx_Vector getvertex(int32_t f, int32_t i) const;
    // Stores a position into an existing frame array; anything else changes nothing.
    void setvertex(int32_t f, int32_t i, const CTvx_Vector& v);
    // The access bracket around frame reads and writes. Nothing else touches the frames while a
    // world steps, so taking and releasing do nothing and the check always passes.
    // Charges `bytes` of the store's frames to the world's budget before they are made, held
    // until the store goes; false (charging nothing) when they do not fit.
    bool charge(const std::shared_ptr<tvx::scene::WorldBudget>& budget, uint64_t bytes) { return share_.Add(budget, bytes); }

    void takevertexaccess() {}
    void releasevertexaccess() {}
    bool checkvertexaccess() const { return true; }

private:
    // The index into the frame table of frame f (0 or above), or -1 when the table does not hold
    // it; `table` tells a frame missing from the frame-number table from one past the count.
    int32_t slot(int32_t f, bool& table) const;

    tvx::Text targetname_;
    SWnode* target_ = nullptr;
    int32_t numvertices_ = 0;
    std::vector<Frame> frames_;
    int32_t keyframes_ = 0;
    std::vector<int32_t> framenumbers_;
    SWcodec* codec_ = nullptr;
    bool motionstatus_ = true;
    bool stopped_ = false;
    tvx::WeakLinkBase* links_ = nullptr;
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::nodes::kVertexTracksWhat,
                                   tvx::nodes::kVertexTracksLeftOut};

    friend tvx::WeakLinkBase** weak_link_head(SWvertexanim* store);
};
