#pragma once

// One value of a contact: a number, an address or another text, with the field it fills.

#include <string>

namespace device {

struct ContactField {
    // 0 phone number, 1 e-mail address, 2 web page, 4 anything else.
    int category = 4;
    int field = unknown_field;
    std::u16string text;

    static constexpr int unknown_field = 23;

    // The field's name ("Mobile", "Email1", ...), "Unknown" for ids outside the table.
    std::u16string name() const;
    // Sets the field id and the category that goes with it.
    void set_id(int id);

    static int category_of(int id);
};

} // namespace device
