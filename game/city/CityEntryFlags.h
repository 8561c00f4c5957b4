#pragma once

// Dialogs the city HUD opens the next time the player enters the city, set by
// the application when the player opened it from a local notification: the
// feedback-reward form (a reward notification) and the account details (a
// verification notification). The HUD clears each one when it opens its
// dialog.
extern bool openPushRewardOnEnter;
extern bool openUserInfoOnEnter;
