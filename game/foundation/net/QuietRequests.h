#pragma once

// The gateway requests that spend and grant nothing, declared once for the
// game and the development server. Such a request only reads the player's
// record, or brings one member of it up to date that nothing is paid from
// or into: what the player has seen (messages and mails read, the book's new
// marks, the tutorial's steps and the features introduced), and what the clock and the rest of the record bring by themselves
// (the answers to mails, the reward window, the progress of tasks and
// achievements). Every other request may spend or grant: when its reply
// cannot be read the game reads the player's data again and says the action
// may have gone through (NetModule::mayChangeRecord).
//
// The server's tests run every handler to hold the list to what the
// handlers do: a request listed here changes no member of the record but
// its own `marks`, and a request not listed changes the record.

#include <cstring>
#include <string>

struct QuietRequest {
    const char* name;
    // The one member of the player's record the request may bring up to
    // date; null when it changes nothing.
    const char* marks;
};

inline constexpr QuietRequest kQuietRequests[] = {
    // The player's own record and the figures of others.
    {"player.getinfo", nullptr},
    {"player.get_player_info", nullptr},
    {"player.player_detail", nullptr},
    {"country.player_detail", nullptr},
    {"player.get_board", nullptr},
    {"player.get_rand_name", nullptr},
    {"friends.get_friends_info", nullptr},
    {"friends.search", nullptr},
    // The rankings.
    {"hq.get_rank_list", nullptr},
    {"player.get_gold_rank_list", nullptr},
    {"player.get_population_rank_list", nullptr},
    {"player.get_coin_rank_list", nullptr},
    {"arena.refresh_rank_list", nullptr},
    {"arena.refresh_challenge_rank_list", nullptr},
    // The arena's lists and the battles shown again.
    {"arena.refresh_friend_list", nullptr},
    {"arena.refresh_challenge_list", nullptr},
    {"arena.get_battle_history", nullptr},
    {"country.init", nullptr},
    {"country.view_battle", nullptr},
    // What the player has seen.
    {"message.mark_as_read", "messages"},
    {"mail.set_mail_status", "mail"},
    {"samurai.samurai_collect_show", "samurai_collect"},
    {"tutorial.save_progress", "tutorial"},
    // What the clock and the record bring.
    {"mail.get_all_mail", "mail"},
    {"notification.get_current_notification", "notification"},
    {"task.get_task_list", "task"},
    {"achievement.get_all", "achievements"},
};

// The declaration of the request `name`; null for one that may spend or grant.
inline const QuietRequest* findQuietRequest(const std::string& name)
{
    for (const QuietRequest& request : kQuietRequests)
        if (name == request.name)
            return &request;
    return nullptr;
}
