#pragma once

// The common frame of the secondary forms: a skin-bound element tree that rebinds its named
// children on every skin change, reports its buttons' clicks, feeds its list as the list's
// adapter, and is shown on and taken off the application's form stack.

#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/graphics/pair.h"
#include "gui/shell/application.h"
#include "gui/skin/properties.h"

#include <string>
#include <string_view>

namespace home {

class Form : public gui::SkinElement,
             public gui::SkinListener,
             public virtual gui::ButtonListener,
             public gui::VListAdapter {
public:
    explicit Form(gui::PropertiesImpl& properties);
    ~Form() override;

    // Re-applies the current screen orientation.
    virtual void update_orientation();

    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;

    gui::PropertiesImpl& skin() const { return form_skin; }

protected:
    // Rebuilds the tree from the named top-level node; raises pelkor::NodeNotFoundInSkin when
    // the skin has none.
    void load_form(gui::PropertiesImpl& properties, std::u16string_view node);
    // Each raises pelkor::NodeNotFound when the form has no such child of that kind.
    void bind_button(gui::ButtonElement*& out, std::u16string_view name);
    void bind_list(gui::VListElement*& out, std::u16string_view name);
    template<typename T> void bind(T*& out, std::u16string_view name);

    void push(gui::Overlay overlay);
    // Pushes the form as an overlay that zooms out of the point.
    void push_from(gui::Pair origin);
    // Takes the form off the stack with its backward transition; nothing when it is not on it.
    void close();

private:
    gui::PropertiesImpl& form_skin;
};

template<typename T> void Form::bind(T*& out, std::u16string_view name)
{
    gui::bind_child(out, *this, name);
}

} // namespace home
