#pragma once

// One contact of the phone as the contacts list and card show it.

#include "device/contact_field.h"
#include "gui/graphics/picture.h"

#include <string>
#include <vector>

namespace device {

struct Contact {
    // The object id in the PIM store; 0 for an empty contact.
    int id = 0;
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    // Empty until ContactStore::load_picture fills it.
    gui::Picture picture;
    // In property order.
    std::vector<ContactField> fields;
};

} // namespace device
