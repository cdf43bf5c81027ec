// Speech scripts: containers of the object tree that make a face talk. This form holds what
// actions look a script up by: its name and the name of the mesh node it animates.
#pragma once

#include "fileformat/Container.h"
#include "fileformat/WeakLink.h"
#include "interact/Text.h"

class CTvx_BVSpeech;

// The head of a script's links (defined with the script).
tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script);

class CTvx_BVSpeech : public CTvx_Container {
public:
    // Class id "BVSH".
    CTvx_BVSpeech();
    // Clears every link to the script.
    ~CTvx_BVSpeech() override;

    const char* GetName() const { return name_.get(); }
    void SetName(const char* name) { name_ = tvx::interact::copy_text(name); }
    const char* GetSkinName() const { return skin_.get(); }
    void SetSkinName(const char* name) { skin_ = tvx::interact::copy_text(name); }

private:
    friend tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script);

    tvx::interact::Text name_;
    tvx::interact::Text skin_;
    tvx::WeakLinkBase* links_ = nullptr;
};
