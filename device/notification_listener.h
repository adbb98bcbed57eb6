#pragma once

#include "device/notification.h"

namespace device {

// The base of every receiver of notifications: constructing it joins the centre's list and
// destroying it leaves the list.
class NotificationListener {
public:
    NotificationListener();
    virtual ~NotificationListener();
    NotificationListener(const NotificationListener&) = delete;
    NotificationListener& operator=(const NotificationListener&) = delete;

    virtual void on_notification(const Notification& notification);
};

} // namespace device
