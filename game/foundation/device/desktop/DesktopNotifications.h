#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

// Local notifications and the application badge of the desktop edition: an
// in-memory schedule that tests read. Nothing is shown to the player.
class DesktopNotifications {
public:
    struct Notification {
        std::time_t fireDate = 0;  // seconds since the epoch
        std::string alertBody;
        std::string alertAction;
        std::map<std::string, std::string> userInfo;
        int badgeNumber = 0;  // 0: the notification sets no badge
    };

    static void schedule(const Notification& notification);
    static const std::vector<Notification>& scheduled();
    static void cancelAll();

    static int badgeNumber();
    static void setBadgeNumber(int number);

    // Forgets the schedule and the badge (tests).
    static void reset();
};
