#pragma once

// Finding a named child in a loaded tree and attaching its owner as the child's listener. The
// child's kind is checked: a child of another kind counts as missing.

#include "gui/elements/element.h"
#include "gui/elements/listeners.h"
#include "gui/skin/pelkor.h"

#include <string>

namespace gui {

// Binds an optional child. T provides bind_listener(Listener*), which sets its typed listener.
// False, with the out pointer untouched, when there is no such child of kind T.
template<typename T, typename Listener>
bool try_bind_child(T*& out, Element& root, std::u16string_view name, Listener* listener)
{
    T* element = dynamic_cast<T*>(root.find(name));
    if (element == nullptr)
        return false;
    out = element;
    element->bind_listener(listener);
    element->set_listener(listener != nullptr ? static_cast<ListenerBase*>(listener) : nullptr);
    return true;
}

// Binds a required child; raises pelkor::NodeNotFound with the root's id and the name when
// there is no such child of kind T.
template<typename T>
void bind_child(T*& out, Element& root, std::u16string_view name, ListenerBase* listener = nullptr)
{
    T* element = dynamic_cast<T*>(root.find(name));
    if (element == nullptr)
        pelkor::throw_node_not_found(root.id(), std::u16string(name));
    out = element;
    element->set_listener(listener);
}

} // namespace gui
