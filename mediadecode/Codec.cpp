// The codec registry.
#include "mediadecode/Codec.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

#include <cstring>

bool SWcodec::Load(CTvx_HunkFile*, SWcodecTarget) { return false; }

// The array reference of five admits only a four-character literal plus its terminator, so a tag
// of another length fails to compile.
void SWcodec::describe(const char (&id)[5], uint8_t kind, const char* name, const char* description, uint8_t flag,
                       bool is_default) {
    setid(tvx::fourcc(id));
    setkind(kind);
    setname(name);
    setdescription(description);
    setflag(flag);
    setdefault(is_default);
}

bool SWcodecs::loadfilter(uint32_t tag, CTvx_HunkFile* file, SWcodecTarget target) {
    SWcodec* codec = getcodecbyid(tag);
    // Both checks come before SkipType, so a false answer leaves the record for the caller to try
    // elsewhere.
    if (!codec || !file) return false;
    file->SkipType();
    CTvx_HunkFile sub(file);
    codec->Load(&sub, target);
    return true;
}

SWcodec* SWcodecs::getdefaultcodec(uint8_t kind) const {
    // The cast relies on the list holding only SWcodec nodes; the first match in list order wins.
    for (SWcodec* c = getfirstcodec(); c; c = static_cast<SWcodec*>(c->next))
        if (c->getkind() == kind && c->isdefault()) return c;
    return nullptr;
}

SWcodec* SWcodecs::getcodecbyname(uint8_t kind, const char* name) const {
    if (!name) return nullptr;
    // Codecs without a name are skipped, since strcmp must not get null; case counts.
    for (SWcodec* c = getfirstcodec(); c; c = static_cast<SWcodec*>(c->next))
        if (c->getkind() == kind && c->getname() && std::strcmp(c->getname(), name) == 0) return c;
    return nullptr;
}

// Kind is ignored here, so of two codecs sharing an id the later is never found.
SWcodec* SWcodecs::getcodecbyid(uint32_t id) const {
    for (SWcodec* c = getfirstcodec(); c; c = static_cast<SWcodec*>(c->next))
        if (c->getid() == id) return c;
    return nullptr;
}
