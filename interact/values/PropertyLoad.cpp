// Property-list records: the list payload, one property's value, handle and reference records,
// and the binding of references after the list is read.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/Limits.h"
#include "interact/values/Properties.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace tvx::interact;
using tvx::fourcc;

namespace {

// The property kind of a list tag "7400"-"7406"; 0 for any other tag.
int32_t list_tag_kind(uint32_t tag) {
    static constexpr struct {
        uint32_t tag;
        int32_t kind;
    } kTags[] = {{fourcc("7400"), kKindString}, {fourcc("7401"), kKindInteger},    {fourcc("7402"), kKindBool},
                 {fourcc("7403"), kKindFloat},  {fourcc("7404"), kKindVector},     {fourcc("7405"), kKindQuaternion},
                 {fourcc("7406"), kKindMatrix}};
    for (const auto& t : kTags)
        if (t.tag == tag) return t.kind;
    return 0;
}

// Reads the value field of a value record in the encoding its kind names and writes it into v.
// Answers false when the kind is none of the seven (nothing is read).
template <class Write>
bool read_value(CTvx_HunkFile* f, int32_t kind, Write&& write) {
    switch (kind) {
        case kKindString: {
            std::string text;
            f->Get(text);
            write(text.c_str());  // a text read as none is the empty text
            return true;
        }
        case kKindInteger: {
            int32_t v = 0;
            f->Get(v);
            write(v);
            return true;
        }
        case kKindBool: {
            unsigned char b = 0;
            f->Get(b);
            write(b != 0);
            return true;
        }
        case kKindFloat: {
            float v = 0.0f;
            f->Get(v);
            write(v);
            return true;
        }
        case kKindVector: {
            CTvx_Vector v(0.0f, 0.0f, 0.0f);
            v.Load(f);
            write(v);
            return true;
        }
        case kKindQuaternion: {
            CTvx_Quaternion q;
            q.Load(f);
            write(q);
            return true;
        }
        case kKindMatrix: {
            CTvx_Matrix m;
            m.Load(f);
            write(m);
            return true;
        }
        default: return false;
    }
}

}  // namespace

bool SWproperty2::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    const auto takes = [](uint32_t tag) {
        return tag == fourcc("7499") || tag == fourcc("7498") || tag == fourcc("7497");
    };
    const bool ended = tvx::read_tagged_records(file, takes, [this](uint32_t tag, CTvx_HunkFile& record) {
        if (tag == fourcc("7499")) {
            unsigned char flags = 0;
            record.Get(flags);
            flags_ = flags;
            std::string name, fullname;
            record.Get(name);
            record.Get(fullname);
            name_ = name.empty() ? nullptr : tvx::copy_text(name);
            fullname_ = fullname.empty() ? nullptr : tvx::copy_text(fullname);
            int32_t kind = 0;
            record.Get(kind);
            read_value(&record, kind, [this](const auto& v) {
                initial_->setvalue(v, 0);
                current_->setvalue(v, 0);
                previous_->setvalue(v, 0);
            });
        } else if (tag == fourcc("7498")) {
            uint32_t handle = 0;
            record.Get(handle);
            handle_ = handle;
            loaded_handle_ = true;
        } else {
            record.Get(loaded_kind_);
            loaded_reference_ = true;
            std::string name, refname;
            record.Get(name);
            name_ = name.empty() ? nullptr : tvx::copy_text(name);
            fullname_ = name.empty() ? nullptr : tvx::copy_text(name);
            record.Get(refname);
            refname_ = refname.empty() ? nullptr : tvx::copy_text(refname);
            int16_t element = 0;
            record.Get(element);
            element_ = element;
            flags_ = kPropertyDefaultFlags;
        }
        return record.IsError() == 0;
    });
    if (!ended) return false;
    file->SkipType();
    return true;
}

bool SWproperties2::Load(CTvx_HunkFile* file) {
    if (!file) return true;
    int32_t held = count();
    const bool ended = tvx::walk_records(file, [&](uint32_t tag) {
        const int32_t kind = list_tag_kind(tag);
        if (kind == 0 || held >= tvx::interact::kMaxListProperties) return tvx::RecordStep::Skip;
        file->SkipType();
        auto p = std::make_unique<SWproperty2>(kind);
        {
            CTvx_HunkFile record(file);
            // A property whose records ended early keeps what was read.
            p->Load(&record);
        }
        // A reference of no known kind would have no values.
        if (p->loaded_reference_ && !is_kind(p->loaded_kind_)) {
            return tvx::RecordStep::Read;
        }
        if (const char* name = p->getname()) {
            SWproperty2* earlier = findbyname(name);
            if (earlier && (earlier->current_->ismirrored() || earlier->reference_ || earlier->isviewed())) {
                // A built-in property (a mirror, a reference, or one a reference views) stays;
                // the loaded one gives it only its handle.
                if (p->loaded_handle_) earlier->handle_ = p->handle_;
                return tvx::RecordStep::Read;
            }
            if (earlier) {
                remove(earlier);
                --held;
            }
            if (findbyname(name)) {
                return tvx::RecordStep::Read;
            }
        }
        append(p.release());
        ++held;
        return tvx::RecordStep::Read;
    });
    if (ended) file->SkipType();
    bind_references();
    return true;
}

void SWproperties2::bind_references() {
    // Each reference is bound after the reference it views, so that no binding destroys values
    // an earlier binding views; a reference that names itself, belongs to a cycle, or views one
    // that is dropped is dropped like one whose name is missing.
    enum class State : uint8_t { Pending, Visiting, Bound, Dropped };
    std::unordered_map<SWproperty2*, State> state;
    for (SWproperty2* p = first_; p; p = p->next_)
        if (p->refname_) state.emplace(p, State::Pending);
    if (state.empty()) return;

    std::vector<SWproperty2*> order;  // in binding order
    std::vector<SWproperty2*> path;
    for (SWproperty2* start = first_; start; start = start->next_) {
        auto it = state.find(start);
        if (it == state.end() || it->second != State::Pending) continue;
        // Follow the chain of unresolved references from `start`.
        path.clear();
        SWproperty2* cur = start;
        bool ok = false;
        for (;;) {
            state[cur] = State::Visiting;
            path.push_back(cur);
            SWproperty2* target = findbyname(cur->refname_.get());
            auto t = target ? state.find(target) : state.end();
            if (!target || target == cur) break;
            if (t == state.end() || t->second == State::Bound) {
                ok = true;
                break;
            }
            if (t->second != State::Pending) break;  // a cycle, or a dropped reference
            cur = target;
        }
        // The last one binds when its target is usable; each earlier one binds when the one it
        // views does.
        for (auto r = path.rbegin(); r != path.rend(); ++r) {
            state[*r] = ok ? State::Bound : State::Dropped;
            if (ok) order.push_back(*r);
        }
    }
    for (SWproperty2* p : order) p->bind(findbyname(p->refname_.get()));
    for (auto& [p, s] : state)
        if (s == State::Dropped) remove(p);
}
