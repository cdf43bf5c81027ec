// Expressions: tokens, destination, consistency, copies, and the world's expression list with
// its records.
#include "interact/Expression.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "fileformat/Handles.h"
#include "interact/EventHost.h"

#include <cstring>
#include <string>

using tvx::fourcc;

// The copy starts out consistent and without a source, so the AddExpr calls below append straight
// away and never recompile.
SWexpression::SWexpression(SWexpression* other) : world_(other ? other->world_ : nullptr) {
    if (!other) return;
    for (SWexpr* t = other->getfirsttoken(); t; t = static_cast<SWexpr*>(t->next)) {
        SWexpr* copy = AddExpr(t->kind, t->value);
        // AddExpr sets only kind and value; without this line every copied operator would stay at
        // the default TEXPR_ADD.
        copy->op = t->op;
        // The copy owns its clones (a clone of a reference still views the same property).
        if (SWproperty2* p = t->getoperand()) copy->setowned(p->clone());
    }
    maxdepth_ = other->maxdepth_;
    // getdest() rather than the bare link, so a destination that the other expression knows only
    // by its text is looked up now; the copy does not take that text along.
    dest_.set(other->getdest());
}

void SWexpression::storedest(SWproperty2* result) {
    if (!result || !consistent_) return;
    if (SWproperty2* d = getdest()) d->setcurvalue(result);
}

// The lookup runs whenever the link is empty, so a destination that was destroyed, which clears
// the link, is found again by its text once a property of that name exists.
SWproperty2* SWexpression::getdest() {
    if (!dest_ && desttext_ && world_) {
        int32_t error = 0;
        dest_.set(world_->getpropertyfromstring(desttext_.get(), &error));
    }
    return dest_.get();
}

bool SWexpression::checkconsistence() {
    if (consistent_) return true;
    consistent_ = true;
    int32_t error = 0;
    std::unique_ptr<SWexpression> again(world_ && source_ ? world_->makeexpression(source_.get(), &error) : nullptr);
    if (!again) {
        consistent_ = false;
        return false;
    }
    // The recompiled tokens move over as they are: they are this expression's from now on.
    while (SWlistnode* t = again->getfirst()) {
        // A token has one set of list links, so it leaves the temporary list before it joins this
        // one; cutting it is also what ends the loop.
        again->cut(t);
        SWlist::add(t);
    }
    maxdepth_ = again->maxdepth_;
    return true;
}

SWexpr* SWexpression::AddExpr(TEXPR kind, int32_t value) {
    // An inconsistent expression first gets the tokens of its source, so the new token lands
    // behind them. The answer is ignored: the token is added even when compiling fails.
    checkconsistence();
    auto* t = new SWexpr(kind, value);
    SWlist::add(t);
    return t;
}

void SWexpression::Clean() {
    while (SWlistnode* t = getfirst()) remove(t);
}

// Takes the expression over, so the caller must not delete it. A null one still makes an entry,
// which findbyname passes over.
SWexpressionnode* SWexpressions::add(SWexpression* expression) {
    auto* entry = new SWexpressionnode(std::unique_ptr<SWexpression>(expression), createhandle());
    SWlist::add(entry);
    return entry;
}

// Handles also come from files and may repeat; the first entry in list order wins. An entry whose
// handle could not be read keeps 0.
SWexpressionnode* SWexpressions::findbyhandle(uint32_t handle) const {
    for (auto* e = getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        if (e->handle == handle) return e;
    return nullptr;
}

SWexpressionnode* SWexpressions::findbyname(const char* name) const {
    if (!name) return nullptr;
    // An entry has no expression when its text did not compile, and an expression has no name when
    // its record broke off early, so both are tested before the compare.
    for (auto* e = getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        if (e->expression && e->expression->getname() && std::strcmp(e->expression->getname(), name) == 0) return e;
    return nullptr;
}

bool SWexpressions::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("72EN"); },
        [this](uint32_t, CTvx_HunkFile& record) {
            // The entry exists even when its record is faulty.
            auto* entry = new SWexpressionnode();
            SWlist::add(entry);
            load_entry(&record, entry);
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (ended) file->SkipType();
    return file->IsError() == 0;
}

// A further "7ESB" in the same entry overwrites the handle and replaces the expression, destroying
// the earlier one.
void SWexpressions::load_entry(CTvx_HunkFile* file, SWexpressionnode* entry) {
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7ESB"); },
        [this, entry](uint32_t, CTvx_HunkFile& r) {
            uint32_t handle = 0, dest = 0;
            std::string text, name;
            r.Get(handle);
            if (r.IsError() != 0) return false;
            entry->handle = handle;
            r.Get(text);
            // Noted before the name and destination are read, so a record that breaks off after
            // its text still gives a compiled expression with its source, only without name and
            // destination.
            const bool have_text = r.IsError() == 0;
            r.Get(name);
            r.Get(dest);
            const bool complete = r.IsError() == 0;
            int32_t error = 0;
            // A text that does not compile leaves the entry with its handle but no expression; the
            // error code is dropped and loading goes on.
            entry->expression.reset(have_text && world_ ? world_->makeexpression(text.c_str(), &error) : nullptr);
            if (SWexpression* e = entry->expression.get()) {
                // An expression exists here only if world_ does, so world_ needs no test of its
                // own. Handle 0 means no destination.
                if (complete && dest != 0) e->setdest(world_->getpropertyfromhandle(dest));
                e->setsource(text.c_str());
                if (complete) e->setname(name.c_str());
            }
            // A reader error ends the entry.
            return complete;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (ended) file->SkipType();
}
