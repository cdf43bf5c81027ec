// The renaming rules of a merge: a name or id taken in the world, or by a record of the same
// instance, moves on to the next candidate until a free one is found.
#pragma once

#include "world/subworld/SubWorldRecords.h"

#include <cstdint>

namespace tvx::world {

// `taken(name)` answers whether the world holds an object of the record's kind with that name.
// The search ends when the candidates run out, with the last one.
template <class Taken>
void rename_record(CTvx_SW_Node& record, const CTvx_SW_Nodes& records, Taken&& taken) {
    while (taken(record.GetNewName()) || records.Check(record.GetNewName()))
        if (!record.ChangeNewName()) return;
}

// `taken(id)` answers whether the world holds an object of the record's kind with that id.
template <class Taken>
void reidentify_record(CTvx_SW_Node& record, const CTvx_SW_Nodes& records, Taken&& taken) {
    while (taken(record.GetNewID()) || records.Check(record.GetNewID()))
        if (!record.ChangeNewID()) return;
}

}  // namespace tvx::world
