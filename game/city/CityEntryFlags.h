#pragma once

// The city HUD's once-per-login entry dialogs, each behind a flag that the
// HUD clears when the dialog has had its turn: the announcement board, the
// daily flip cards, the feedback-reward form and the account details. The
// application also sets the last two when the player opened it from a local
// notification (a reward or a verification notification).
extern bool showBoardOnEnter;
extern bool showFlipCardsOnEnter;
extern bool openPushRewardOnEnter;
extern bool openUserInfoOnEnter;

// Sets all four: the title calls it on every entry, so the dialogs come once
// per login.
void resetCityEntryDialogFlags();
