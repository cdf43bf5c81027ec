// Typed walks over the scene graph: a callable of the caller's own visits the nodes that
// SWnode::dispatch and SWnode::execute visit, in their order, with no untyped data in between.
#pragma once

#include "nodes/Node.h"

#include <memory>
#include <type_traits>

namespace tvx::nodes {

namespace walk_detail {

// The visitor the node interface calls: its first datum is the caller's callable.
template <class Fn>
void call(SWnode* node, void* fn, void*) {
    (*static_cast<Fn*>(fn))(node);
}

template <class Fn>
void* datum(Fn& fn) {
    return const_cast<void*>(static_cast<const void*>(std::addressof(fn)));
}

}  // namespace walk_detail

// Calls fn(node) for every node SWnode::dispatch visits from `node`: a node before its children,
// children in chain order, a named selection handing the visit on to its members instead of
// walking on into its own children.
template <class F>
void walk_nodes(SWnode* node, F&& fn) {
    using Fn = std::remove_reference_t<F>;
    if constexpr (std::is_function_v<Fn>) {
        walk_nodes(node, &fn);
    } else {
        node->dispatch(&walk_detail::call<Fn>, walk_detail::datum(fn), nullptr);
    }
}

// Calls fn for the node as SWnode::execute does: the node itself, or a named selection's members.
template <class F>
void visit_node(SWnode* node, F&& fn) {
    using Fn = std::remove_reference_t<F>;
    if constexpr (std::is_function_v<Fn>) {
        visit_node(node, &fn);
    } else {
        node->execute(&walk_detail::call<Fn>, walk_detail::datum(fn), nullptr);
    }
}

}  // namespace tvx::nodes
