// Fuzz target of the property-list records: the first byte picks the string form ("0300" length-
// prefixed, "0100" NUL-terminated); the rest is a payload read into a list that already holds a
// node's built-ins (a mirrored transform and a reference viewing it). Every property is then read
// as every kind and as text, compared, composed and reset.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "interact/values/Properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const char* version = data[0] % 2 ? "0100" : "0300";

    CTvx_Matrix transform;
    tvx::Text name = tvx::copy_text("Node");
    SWproperties2 list;
    {
        SWproperty2* t = new SWproperty2(&transform);
        t->setname("Transform");
        list.add(&t);
        SWproperty2* n = new SWproperty2(&name);
        n->setname("Name");
        list.add(&n);
        SWproperty2* r = new SWproperty2(16, t, -1);
        r->setname("Translation");
        list.add(&r);
    }

    CTvx_FileBuffer buffer;
    tvxfuzz::frame_record(buffer, data + 1, size - 1);
    {
        CTvx_HunkFile reader(&buffer, false);
        reader.SetVersion(tvx::load_le32(reinterpret_cast<const uint8_t*>(version)));
        CTvx_HunkFile record(&reader);
        list.Load(&record);
    }

    SWproperty2* first = list.getfirst();
    for (SWproperty2* p = first; p; p = p->getnext()) {
        int32_t i = 0;
        bool b = false;
        float f = 0;
        CTvx_Vector v(0, 0, 0);
        CTvx_Quaternion q;
        CTvx_Matrix m;
        tvx::Text text;
        for (SWvalue* value : {p->getinitialvalue(), p->getcurvalue(), p->getprevvalue()}) {
            value->getvalue(i, 0);
            value->getvalue(b, 0);
            value->getvalue(f, 0);
            value->getvalue(v, 0);
            value->getvalue(q, 0);
            value->getvalue(m, 0);
            value->getvalue(text, 0);
        }
        p->ischanged();
        p->relationship(first);
        for (int32_t op = 0; op < 4; ++op) {
            SWproperty2* out = nullptr;
            p->compose(first, &out, TEXPR_OP(op));
            delete out;
        }
        p->setcurvalue(text.get());
    }
    list.reset();
    return 0;
}
