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

// Registers an element kind for the life of the holder.
class NodeKindRegistration {
public:
    NodeKindRegistration(std::u16string kind, ElementCreator creator);
    ~NodeKindRegistration();
    NodeKindRegistration(const NodeKindRegistration&) = delete;
    NodeKindRegistration& operator=(const NodeKindRegistration&) = delete;

private:
    std::u16string registered;
};

} // namespace gui
