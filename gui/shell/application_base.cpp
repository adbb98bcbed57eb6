/*
 * Keeps the one application object reachable for the whole process and owns the active-object
 * scheduler for as long as that object lives.
 */
#include "gui/shell/application_base.h"

#include "foundation/log.h"
#include "gui/shell/handover/instance_handover.h"

namespace gui {

namespace {

ApplicationBase* base_instance = nullptr;

} // namespace

ApplicationBase::ApplicationBase(platform::HINSTANCE module, const std::u16string& name)
    : module_handle(module)
    , window_class(InstanceHandover::class_name(name))
    , application_name(name)
{
    if (base_instance != nullptr)
        foundation::gluck("Application::Application", "instance != 0");
    base_instance = this;
    active_objects = std::make_unique<foundation::CActiveScheduler>(window_class, module);
}

ApplicationBase::~ApplicationBase()
{
    // The scheduler goes while instance() still answers, so code that runs during its end can
    // reach the application.
    active_objects.reset();
    InstanceHandover::show_running_instance_close_bracket();
    base_instance = nullptr;
}

ApplicationBase* ApplicationBase::instance()
{
    return base_instance;
}

} // namespace gui
