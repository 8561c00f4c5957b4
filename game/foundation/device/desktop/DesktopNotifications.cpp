/*
 * Holds the scheduled notifications and the badge number in memory for the whole process; fire
 * dates are stored but start nothing here.
 */
#include "game/foundation/device/desktop/DesktopNotifications.h"

namespace {

std::vector<DesktopNotifications::Notification>& pending()
{
    static std::vector<DesktopNotifications::Notification> list;
    return list;
}

int& badge()
{
    static int number = 0;
    return number;
}

}  // namespace

void DesktopNotifications::schedule(const Notification& notification)
{
    pending().push_back(notification);
}

const std::vector<DesktopNotifications::Notification>& DesktopNotifications::scheduled()
{
    // This is the live list, not a copy: a reference kept by the caller shows later additions, and
    // cancelAll() empties it.
    return pending();
}

void DesktopNotifications::cancelAll()
{
    pending().clear();
}

int DesktopNotifications::badgeNumber()
{
    return badge();
}

void DesktopNotifications::setBadgeNumber(int number)
{
    badge() = number;
}

void DesktopNotifications::reset()
{
    pending().clear();
    badge() = 0;
}
