/*
 * Answers another start of the program by restoring the running application's window, if there is
 * one.
 */
#include "gui/shell/application_listener.h"

#include "gui/shell/application.h"

namespace gui {

void ApplicationListener::on_other_instance_started(const std::u16string&)
{
    if (Application* application = Application::instance())
        application->restore();
}

} // namespace gui
