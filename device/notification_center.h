#pragma once

#include "device/notification.h"
#include "gui/shell/singleton.h"

#include <vector>

namespace device {

class NotificationListener;

// The list of notification listeners, in joining order, and the synchronous delivery to them.
// It is the part of the Device that holds the Device's one-instance guard.
class NotificationCenter : private gui::Singleton<NotificationCenter> {
public:
    NotificationCenter();
    ~NotificationCenter();

    static NotificationCenter* instance() { return current; }

    // Calls every listener in joining order before it returns. A listener that joins during a
    // post is called in the same post; one that leaves before it is reached is not called.
    void post(const Notification& notification);

    void join(NotificationListener* listener);
    void leave(NotificationListener* listener);

private:
    void drop_left();

    static inline NotificationCenter* current = nullptr;
    // Entries of listeners that leave during a post are cleared rather than erased, so that a
    // post under way neither skips nor calls a listener twice, and a listener may be destroyed
    // inside its own call; they are erased when the outermost post returns.
    std::vector<NotificationListener*> listeners;
    int posting = 0;
};

} // namespace device
