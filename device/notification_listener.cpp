/*
 * Ties an object's lifetime to its place in the centre's list, so the centre must be constructed
 * before the first listener.
 */
#include "device/notification_listener.h"

#include "device/notification_center.h"
#include "foundation/log.h"

namespace device {

NotificationListener::NotificationListener()
{
    auto* centre = NotificationCenter::instance();
    if (centre == nullptr)
        foundation::gluck("NotificationListener::NotificationListener()", "no notification centre");
    centre->join(this);
}

NotificationListener::~NotificationListener()
{
    // When the centre was destroyed first, its list went with it and there is nothing to leave.
    if (auto* centre = NotificationCenter::instance())
        centre->leave(this);
}

void NotificationListener::on_notification(const Notification&)
{
}

} // namespace device
