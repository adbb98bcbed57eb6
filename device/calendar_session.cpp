/*
 * Holds the logon to the calendar's object model and turns its change messages into listener
 * calls. Construction logs on without a window; open() replaces that with a logon on a given
 * window and asks the calendar folder for notifications. The window then hands its messages to
 * window_proc, which passes the item's id on.
 */
#include "device/calendar_session.h"

#include "device/calendar_store.h"
#include "foundation/log.h"

namespace device {

using namespace platform;

namespace {

// A new application object logged on with the window, or null.
PimRef<PimApplication> logged_on(HWND window)
{
    PimApplication* made = nullptr;
    if (FAILED(create_pim_application(&made)))
        return nullptr;
    PimRef<PimApplication> app(made);
    if (FAILED(app->Logon(window)))
        return nullptr;
    return app;
}

} // namespace

CalendarSession::CalendarSession(CalendarStore& owner)
    : app(logged_on(nullptr))
    , owner(owner)
{
}

CalendarSession::~CalendarSession()
{
    // Null when the first logon failed and no open() has succeeded since.
    if (app)
        app->Logoff();
}

bool CalendarSession::open(HWND new_window)
{
    window = new_window;
    PimRef<PimApplication> attached = logged_on(window);
    if (!attached)
        return false;
    PimFolder* folder_made = nullptr;
    if (FAILED(attached->GetDefaultFolder(olFolderCalendar, &folder_made))) {
        // Each failure after the logon undoes it and leaves the earlier application object in use.
        attached->Logoff();
        return false;
    }
    PimRef<PimFolder> folder(folder_made);
    CEPROPVAL notifications;
    notifications.propid = PIMPR_FOLDERNOTIFICATIONS;
    notifications.val.ulVal = PIMFOLDERNOTIFICATION_ALL;
    if (FAILED(folder->SetProps(0, 1, &notifications))) {
        attached->Logoff();
        return false;
    }
    // The earlier logon ends only now, when the new one is complete, so a failed open() does not
    // cost the session its working object.
    if (app)
        app->Logoff();
    app = std::move(attached);
    return true;
}

LRESULT CalendarSession::window_proc(UINT message, WPARAM wParam, LPARAM)
{
    PimListener* listener = owner.listener();
    if (!listener)
        return 0;
    // The message carries the changed item's id in wParam.
    int id = static_cast<int>(static_cast<CEOID>(wParam));
    switch (message) {
    case PIM_ITEM_CREATED_LOCAL:
    case PIM_ITEM_CREATED_REMOTE: {
        CalendarEvent event;
        event.id = id;
        // An item that cannot be read is still reported, with only its id.
        owner.read_event(event);
        // The event lives on this stack frame, so the pointer is good only during the call; a
        // listener that keeps the event must copy it.
        listener->on_item_added(owner, {nullptr, &event});
        break;
    }
    case PIM_ITEM_DELETED_LOCAL:
    case PIM_ITEM_DELETED_REMOTE:
        foundation::get_log() << u"window_proc calendar event remove\n";
        listener->on_item_removed(owner, id);
        break;
    case PIM_ITEM_CHANGED_LOCAL:
    case PIM_ITEM_CHANGED_REMOTE:
        listener->on_item_changed(owner, id);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace device
