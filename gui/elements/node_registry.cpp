/*
 * Keeps one table from kind name to creator function, which registrations fill and element
 * creation looks up.
 */
#include "gui/elements/node_registry.h"

#include "gui/elements/element.h"
#include "gui/skin/pelkor.h"

#include <map>

namespace gui {

namespace {

std::map<std::u16string, ElementCreator>& registry()
{
    // Built on first use, so registrations made by static objects elsewhere find it ready whatever
    // the initialization order.
    static std::map<std::u16string, ElementCreator> kinds;
    return kinds;
}

} // namespace

void register_node_type(const std::u16string& kind, ElementCreator creator)
{
    if (!registry().emplace(kind, creator).second)
        pelkor::throw_node_already_registered(kind);
}

void unregister_node_type(const std::u16string& kind)
{
    registry().erase(kind);
}

std::unique_ptr<Element> create_element_by_type(const std::u16string& kind)
{
    auto it = registry().find(kind);
    // The throw must not return, since the end iterator would be dereferenced next.
    if (it == registry().end())
        pelkor::throw_node_not_registered(kind);
    return it->second();
}

NodeKindRegistration::NodeKindRegistration(std::u16string kind, ElementCreator creator)
    : registered(std::move(kind))
{
    // If this throws, the destructor never runs, so the entry of the earlier owner is not erased.
    register_node_type(registered, creator);
}

NodeKindRegistration::~NodeKindRegistration()
{
    unregister_node_type(registered);
}

} // namespace gui
