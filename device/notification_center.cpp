/*
 * Delivers a notification to the joined listeners in turn and keeps their list steady while calls
 * are under way. A count of nested posts decides whether a leaving listener's entry is nulled or
 * erased at once.
 */
#include "device/notification_center.h"

#include "device/notification_listener.h"

#include <algorithm>

namespace device {

NotificationCenter::NotificationCenter()
{
    current = this;
}

NotificationCenter::~NotificationCenter()
{
    current = nullptr;
}

void NotificationCenter::post(const Notification& notification)
{
    ++posting;
    // The index and size are read afresh each round, since a listener joining inside its call can
    // reallocate the vector and invalidate iterators.
    for (std::size_t i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners[i])
            listener->on_notification(notification);
    if (--posting == 0)
        drop_left();
}

void NotificationCenter::join(NotificationListener* listener)
{
    listeners.push_back(listener);
}

void NotificationCenter::leave(NotificationListener* listener)
{
    if (posting > 0)
        std::replace(
            listeners.begin(), listeners.end(), listener, static_cast<NotificationListener*>(nullptr));
    else
        std::erase(listeners, listener);
}

void NotificationCenter::drop_left()
{
    std::erase(listeners, nullptr);
}

} // namespace device
