#pragma once

// What every program of the system needs once per process: the module, the application's
// name, its window class name and the active-object scheduler.

#include "foundation/active.h"
#include "gui/shell/singleton.h"
#include "platform/ui/window.h"

#include <memory>
#include <string>

namespace gui {

// One per process: the module, the application's name, its window class name and the
// active-object scheduler.
class ApplicationBase : private Singleton<ApplicationBase> {
public:
    ApplicationBase(platform::HINSTANCE module, const std::u16string& name);
    virtual ~ApplicationBase();

    static ApplicationBase* instance();

    platform::HINSTANCE module() const { return module_handle; }
    const std::u16string& class_name() const { return window_class; }
    const std::u16string& name() const { return application_name; }
    foundation::CActiveScheduler& scheduler() { return *active_objects; }

private:
    platform::HINSTANCE module_handle = nullptr;
    std::u16string window_class;
    std::u16string application_name;
    std::unique_ptr<foundation::CActiveScheduler> active_objects;
};

} // namespace gui
