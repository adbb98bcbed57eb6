/*
 * Holds the fixed table that ties each built-in kind name to its creator, and registers it through
 * BuiltinKinds. Each entry becomes one registration object that the holder owns, so a kind stays
 * known as long as that object lives.
 */
#include "gui/elements/builtin_kinds.h"

#include "gui/elements/button_element.h"
#include "gui/elements/clip_element.h"
#include "gui/elements/color_element.h"
#include "gui/elements/edit_element.h"
#include "gui/elements/element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/label_edit_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/rich_text_element.h"
#include "gui/elements/table_element.h"
#include "gui/elements/text_element.h"
#include "gui/elements/vlist_element.h"

namespace gui {

namespace {

// The order matters: registration follows it and removal runs backwards through it. A new kind
// needs a row here to be registered by the holder.
constexpr ElementKind builtin[] = {
    {u"node", create_node_element},
    {u"text", create_text_element},
    {u"color", create_color_element},
    {u"image", create_image_element},
    {u"edit", create_edit_element},
    {u"htable", create_htable_element},
    {u"vtable", create_vtable_element},
    {u"button", create_button_element},
    {u"vlist", create_vlist_element},
    {u"multinode", create_multinode_element},
    {u"progress", create_progress_element},
    {u"label_edit", create_label_edit_element},
    {u"clip", create_clip_element},
    {u"richtext", create_richtext_element},
};

} // namespace

std::span<const ElementKind> builtin_element_kinds()
{
    return builtin;
}

BuiltinKinds::BuiltinKinds()
{
    try {
        for (const ElementKind& kind : builtin)
            registrations.push_back(std::make_unique<NodeKindRegistration>(kind.name, kind.creator));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the reverse
        // removal has to be started here.
        remove_all();
        throw;
    }
}

BuiltinKinds::~BuiltinKinds()
{
    remove_all();
}

void BuiltinKinds::remove_all()
{
    // Popped one by one because a vector's own destruction promises no order for its elements.
    while (!registrations.empty())
        registrations.pop_back();
}

} // namespace gui
