/*
 * Builds the message texts of the skin exceptions and offers functions that throw them, so that
 * callers need not construct the exceptions themselves.
 */
#include "gui/skin/pelkor.h"

namespace pelkor {

namespace {

// For the message only; the exact names travel in the members.
std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

// The base class is initialised before the member, so the message is built before the name is
// moved away.
NodeNotFoundInSkin::NodeNotFoundInSkin(std::u16string node)
    : SkinError("node not found in skin: " + narrow(node))
    , node_name(std::move(node))
{
}

// The message names the child first: parent "form" and child "title" give "node not found: title
// in form".
NodeNotFound::NodeNotFound(std::u16string parent, std::u16string child)
    : SkinError("node not found: " + narrow(child) + " in " + narrow(parent))
    , parent_id(std::move(parent))
    , child_name(std::move(child))
{
}

NodeNotRegistered::NodeNotRegistered(std::u16string kind)
    : SkinError("node type not registered: " + narrow(kind))
    , kind_name(std::move(kind))
{
}

NodeAlreadyRegistered::NodeAlreadyRegistered(std::u16string kind)
    : SkinError("node type already registered: " + narrow(kind))
    , kind_name(std::move(kind))
{
}

void throw_node_not_found_in_skin(const std::u16string& node)
{
    throw NodeNotFoundInSkin(node);
}

void throw_node_not_found(const std::u16string& parent_id, const std::u16string& child)
{
    throw NodeNotFound(parent_id, child);
}

void throw_node_not_registered(const std::u16string& kind)
{
    throw NodeNotRegistered(kind);
}

void throw_node_already_registered(const std::u16string& kind)
{
    throw NodeAlreadyRegistered(kind);
}

} // namespace pelkor
