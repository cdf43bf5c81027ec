// A weak reference to a property: the property clears it when it is destroyed.
#pragma once

#include "fileformat/WeakLink.h"

class SWproperty2;

// The head of a property's links (defined with the property).
tvx::WeakLinkBase** weak_link_head(SWproperty2* property);

namespace tvx::interact {

// Reference properties, event property tests, conditional actions, expression operands and the
// Java bridge hold properties that their lists may destroy at any time (a removal, a same-named
// property loaded later). Each such pointer is a PropertyLink, which the property's destructor
// sets to null before telling its holder.
using PropertyLink = tvx::WeakLink<SWproperty2>;

}  // namespace tvx::interact
