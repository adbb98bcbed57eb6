#include "gui/shell/application.h"
#include "gui/shell/handover/instance_handover.h"
#include "roles/roles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_roles {

// The second start: hands the word in HANDOVER_WORD over and prints whether it found the
// running instance.
int hand_word_to_running_instance()
{
    const char* word = std::getenv("HANDOVER_WORD");
    std::u16string wide;
    for (const char* c = word == nullptr ? "" : word; *c != 0; ++c)
        wide += static_cast<char16_t>(*c);
    const bool found = gui::InstanceHandover::show_running_instance_open_bracket(wide, u"Corvane");
    std::printf("found=%d\n", found ? 1 : 0);
    return 0;
}

// A start whose window class is taken already: the application must end at once.
int start_with_class_taken()
{
    platform::WNDCLASS taken;
    taken.lpfnWndProc = platform::DefWindowProc;
    taken.lpszClassName = u"FacettoClass_Corvane";
    platform::RegisterClass(&taken);
    if (gui::InstanceHandover::show_running_instance_open_bracket(u"run", u"Corvane"))
        return 1;
    gui::Application application(u"Corvane");
    std::printf("still running\n");
    return 0;
}

} // namespace test_roles
