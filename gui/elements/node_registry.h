#pragma once

// Element kinds by name: the skin loader makes the element of a child node from the node's
// "type" through this registry.

#include <memory>
#include <string>

namespace gui {

class Element;

using ElementCreator = std::unique_ptr<Element> (*)();

// Raises pelkor::NodeAlreadyRegistered when the name is taken; the first creator stays.
void register_node_type(const std::u16string& kind, ElementCreator creator);
void unregister_node_type(const std::u16string& kind);
// Raises pelkor::NodeNotRegistered for an unknown name.
std::unique_ptr<Element> create_element_by_type(const std::u16string& kind);

} // namespace gui
