/*
 * Ties two skin kind names to the functions that create their elements.
 */
#include "home/home_kinds.h"

#include "home/icon_element.h"
#include "home/icon_page.h"

namespace home {

HomeKinds::HomeKinds()
    : icon(u"icon", create_icon_element)
    , icon_page(u"icon_page", create_icon_page)
{
}

} // namespace home
