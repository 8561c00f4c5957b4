#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// What shows figures of the player's data and can show them again from it.
// When a reply could not be read and the player's data was read again whole
// (NetModule::kPlayerDataReplaced), every view on the running screen shows
// the data again, before the handler of the request that asked hears of
// its failure: the panel that asked, the panels beside and under it and the
// HUD then show what the server holds, and the words of the failure stand
// over the server's figures. A view whose figures come from a list the
// server deals on a request of its own (the arena's modes) asks for it
// again.
class PlayerDataView {
public:
    virtual ~PlayerDataView() = default;
    virtual void showPlayerData() = 0;
};

// Every PlayerDataView under `root` (itself included) shows the player's
// data again, parents before their children, children in drawing order. The
// views are found first: a view that an earlier one's showing took off the
// screen is skipped, and one it added is not asked.
void showPlayerDataAgain(engine::CCNode* root);

// From now on the player's data read again whole reaches
// showPlayerDataAgain on the shared director's running scene. Calling it
// again leaves one listener.
void listenForPlayerDataReread();
