// The world's mailboxes to the host and the Java class lookups.
#include "world/core/World.h"

#include "fileformat/io/Path.h"
#include "world/resources/JavaClass.h"
#include "world/UrlCheck.h"

#include <cstring>
#include <utility>

namespace {

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A mailbox hands its value over once: the caller gets the heap copy and the field is empty.
tvx::Text take(tvx::Text& field) { return std::exchange(field, nullptr); }

}  // namespace

// The action that sets the URL and its target also chooses both, so a URL that may not be opened
// takes its target frame with it.
void SWworld::seturltoload(const char* url) {
    urltoload_.reset();
    urltarget_.reset();
    if (url && tvx::world::IsUrlAllowed(getbaseurl(), url, tvx::world::UrlRequest::kLink))
        urltoload_ = tvx::copy_text(url);
}

tvx::Text SWworld::geturltoload() { return take(urltoload_); }

void SWworld::seturltarget(const char* target) {
    urltarget_.reset();
    if (urltoload_) urltarget_ = tvx::copy_text(target);
}

tvx::Text SWworld::geturltarget() { return take(urltarget_); }

void SWworld::settvxtoload(const char* url) {
    tvxtoload_.reset();
    if (url && tvx::world::IsUrlAllowed(getbaseurl(), url, tvx::world::UrlRequest::kFetch))
        tvxtoload_ = tvx::copy_text(url);
}

tvx::Text SWworld::gettvxtoload() { return take(tvxtoload_); }

SWjavaclassnode* SWworld::getfirstjavaclass() const {
    return static_cast<SWjavaclassnode*>(javaclasses_.getfirst());
}

SWjavaclassnode* SWworld::findjavaclass(const char* name) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getname(), name)) return c;
    return nullptr;
}

SWjavaclassnode* SWworld::findjavaclassbyfilename(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path)) return c;
    return nullptr;
}

SWjavaclassnode* SWworld::findjavaclass_nopath(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path) || same(GetFileName(c->getpath()), path)) return c;
    return nullptr;
}
