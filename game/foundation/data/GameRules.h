#pragma once
// Figures of the game's rules that the game and its development server
// (tools/devserver) both hold to, each written once: what a panel shows and
// checks before it asks, the server keeps to when it answers. A figure that
// only one side needs stays beside its user; one the data tables carry is
// read from them.

#include <cstddef>

// A player's name is at most this many bytes of UTF-8: the city's name entry
// refuses a longer one before it asks, the server when it is asked.
constexpr std::size_t kMaxPlayerNameBytes = 24;

// The headquarters' level that opens the arena: the main form's arena button
// shows from it, and the server opens the player's arena record at it.
constexpr int kArenaOpensAtHqLevel = 4;
// The gold one arena challenge credit costs.
constexpr int kArenaCreditGold = 10;

// A samurai's equipment slots, "1" to "5" (a horse in "5").
constexpr int kArmSlots = 5;
// The positions of a formation, "1" to "9".
constexpr int kLineupPositions = 9;

// The vassal seats, "1" to "5"; the headquarters' level that opens each; the
// coins seating a samurai costs where another sat; the soul points a new
// roll of a seat's bonus costs.
constexpr int kVassalSeats = 5;
inline constexpr int kVassalSeatOpensAt[kVassalSeats] = {5, 15, 30, 50, 55};
constexpr int kVassalPlaceCoins = 10000;
constexpr int kVassalRollSoul = 300;

// The dojo's training slots, and the coins opening each slot after the
// first costs (the second slot's first).
constexpr int kDojoSlots = 9;
inline constexpr int kDojoSlotPrices[kDojoSlots - 1] = {300, 600, 900, 1200, 1500, 2000, 2500, 3000};

// A point of energy grows back every kEnergyRegrowSeconds, up to
// kEnergyRegrowLimit points (what the player holds beyond it stays).
constexpr int kEnergyRegrowSeconds = 180;
constexpr int kEnergyRegrowLimit = 10;

// The highest level a crest reaches.
constexpr int kTopCrestLevel = 55;
// The most slots a bag has.
constexpr int kMostBagSlots = 400;
// The cards of the daily flip.
constexpr int kDailyFlipCards = 9;
// The coins helping a friend costs.
constexpr int kFriendHelpCoins = 500;
// The longest mail title and body, in characters.
constexpr int kMailTitleLength = 18;
constexpr int kMailBodyLength = 200;
