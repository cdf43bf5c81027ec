// Speech scripts.
#include "media/BVSpeech.h"

#include "fileformat/Bytes.h"

CTvx_BVSpeech::CTvx_BVSpeech() { AddID(tvx::fourcc("BVSH")); }

// Links still set after this would point at a destroyed script.
CTvx_BVSpeech::~CTvx_BVSpeech() { tvx::WeakLinkBase::ClearAll(links_); }

// Gives the head's address, so callers can replace the head itself.
tvx::WeakLinkBase** weak_link_head(CTvx_BVSpeech* script) { return &script->links_; }
