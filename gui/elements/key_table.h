#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

// Key codes of the system's key table: a code is the key's position in the table, so codes
// convert to the plain numbers the table is indexed by.
namespace key {
enum Code : std::int32_t {
    none,
    shift,
    ctrl,
    alt,
    left,
    right,
    up,
    down,
    esc,
    enter,
    space,
    backspace,
    del,
    insert,
    home,
    end,
    page_down,
    page_up,
    tab,
    context_menu,
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    digit_0,
    digit_1,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    star,
    hash,
    call_make,
    call_end,
    slide,
    soft_left,
    soft_right,
    volume_up,
    volume_down,
};
inline constexpr std::int32_t count = volume_down + 1;
} // namespace key

// The name of a key code ("Up", "CALL_MAKE"); empty for a code outside the table.
std::u16string_view find_key_name(std::int32_t code);

// The code of a key name, compared exactly; "None" for a name the table does not hold.
key::Code find_key_code(std::u16string_view name);

} // namespace gui
