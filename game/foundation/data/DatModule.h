#pragma once

#include "engine/base/CCObject.h"
#include "game/foundation/data/RecordReads.h"
#include "game/foundation/json/JsonBox.h"

#include <string>

class NetModule;

// The game's one data object: every static data table as a JSON document, the
// string table, the castle-town and story tables, the login replies, the
// player's server data and the reply caches that several screens share.
// Screens reach it through sharedDatModule() and read the members directly;
// they copy what they keep. Loading is driven by the game flow: no loader
// reports success, a missing file leaves its member as it was.
class DatModule : public engine::CCObject {
public:
    // The current module, made (and init() run) on first use.
    static DatModule* sharedDatModule();
    // Lets go of the current module; the next sharedDatModule() builds a fresh
    // one whose tables are all null again.
    static void purgeSharedDatModule();

    DatModule();
    ~DatModule() override;

    // Language suffix "_sc" and its font; the flags of a fresh login state.
    void init();

    // Stores the suffix and the font file that goes with it.
    void setLanguageSuffix(const std::string& suffix);
    std::string getLanguageSuffix();
    std::string getFontName();

    // Reads the JSON file at `path` (a relative path is looked up in the
    // resources) into `out`. A file that cannot be opened leaves `out` as it
    // was; one that holds no JSON makes it null (one log line either way).
    // True when `out` holds a non-null value afterwards.
    static bool readJsonFile(const std::string& path, JsonBox::JsonValue& out);

    // Adds table["dict"]: row id -> position in table["base"]["base"] (the
    // later row wins a repeated id; an id not held as text indexes under "").
    // Null when the table has no rows there.
    static void buildIdIndex(JsonBox::JsonValue& table);

    // The static tables the game reads once the hot update has finished.
    void loadDataTables();
    void loadStringTable();
    // Reads the string table when nothing has read it yet: texts asked
    // before the title loads it (the title's own captions, made before it
    // enters) find it too.
    void ensureStringTable();
    void loadCityTable();
    void loadStoryTable();

    // The row of `level` (from 1) of building `name` in the castle-town table.
    // An unknown name gives the first building's row (and leaves a null entry
    // of that name in the index); a level or building that the table does not
    // hold gives sharedNullValue().
    JsonBox::JsonValue& getBuildingLevelRow(const std::string& name, int level);

    // Writes `value` in decimal into `buffer` (at least 12 bytes) and returns it.
    static char* intToString(int value, char* buffer);

    // --- The player's server data ---

    // Merges a reply's delta into `target`: objects member by member (an empty
    // member, null, [] or {}, removes that member), arrays by position, an
    // object into an array by decimal index; a null delta changes nothing; any
    // other delta replaces the target.
    static void mergeJson(JsonBox::JsonValue& target, const JsonBox::JsonValue& delta);
    // True for null, an array without elements and an object without members.
    static bool isEmptyValue(const JsonBox::JsonValue& value);
    // Merges a reply's "base_data" into _userDataServer, noting in
    // _recordReads the buildings whose level it raised.
    void takeRecordChanges(const JsonBox::JsonValue& changes);

    // Puts the new messages in front of _userDataServer["messages"], the last
    // one first, keeping at most 100. Returns how many were new.
    int addNewMessages(JsonBox::JsonArray newMessages);
    // Appends the new broadcasts to _broadcastList. Returns how many were new.
    int addNewBroadcasts(const JsonBox::JsonArray& newBroadcasts);
    // The largest "create_time" of the messages, 0 when none is larger.
    long long getLatestMessageTime();
    void markAllMessagesRead();
    // Messages whose "status" read as an integer is 0 (a missing or
    // non-integer status counts as unread).
    int getUnreadMessageCount();

    // The most messages the player's list keeps.
    static constexpr std::size_t kMaxMessages = 100;

    // --- Message, broadcast and player-info texts ---

    // The text a message or broadcast shows: a content that is a text as it
    // is; an object {"id": template id, key: value, ...} fills the template's
    // "%key" markers with its values (an integer "id" is turned into its
    // decimal text in the caller's value). Templates are data, never formats.
    std::string formatMessageText(JsonBox::JsonValue& content);
    std::string formatBroadcastText(JsonBox::JsonValue& content);
    // The player-info table's text of `id`; "" when no row has it.
    std::string getPlayerInfoText(const std::string& id);

    // --- Event windows, formation strength and open instances ---

    // Whether the weekly event `id` is open now: switched on, within this
    // week's window on the device's clock, and its end still ahead on the
    // server's clock.
    bool isEventOpen(const std::string& id);
    // Strength of the player's formation: per placed samurai
    // (level x 10 - 10) x rarity + 100.
    int getCorpPower();
    // True when a pending instance attack has fewer than two teams sent.
    bool hasIncompleteInstance();

    // --- Reward poller, login record and analytics reports ---

    void startPushRewardCheck();
    void stopPushRewardCheck();
    bool isPushRewardCheckRunning();
    // The poller's timer: posts "PUSH_REWARD" / "PUSH_REWARD_INVALID" as the
    // reward window opens and closes, and asks for the next window once it
    // has ended. The argument is not read.
    void checkPushReward(float elapsed);
    void onCurrentNotificationResponse(NetModule* module, JsonBox::JsonValue& reply);
    // True when the player's account verification is still pending.
    bool isNotificationUnverified();
    void recordLogin();
    // Reports the online time since recordLogin; returns it in milliseconds,
    // 0 when nothing was reported.
    int trackOnlineDuration();
    void trackPurchase(const JsonBox::JsonValue& attributes);
    int getCurrentServerId();
    // The account server's id of the player (the login's
    // "player_data"."uid") as text, whatever kind the server gave it as (a
    // whole number past 32 bits included); "" without one.
    std::string getLoginUid();

    // --- Tables and state, read by the screens directly ---
    JsonBox::JsonValue _style;
    JsonBox::JsonValue _unitFormation;
    JsonBox::JsonValue _skillBase;
    JsonBox::JsonValue _techBase;
    JsonBox::JsonValue _soldierBase;
    JsonBox::JsonValue _stree;
    JsonBox::JsonValue _bonusDaily;
    JsonBox::JsonValue _itemBase;
    JsonBox::JsonValue _evolutionBase;
    JsonBox::JsonValue _samuriBase;
    JsonBox::JsonValue _samuriExp;
    JsonBox::JsonValue _promotion;
    JsonBox::JsonValue _scombo;
    JsonBox::JsonValue _loginData;
    int _currentServerIndex = 0;
    JsonBox::JsonValue _serverLoginData;
    JsonBox::JsonValue _userDataServer;
    // How old _userDataServer is for the buildings' upgrades.
    RecordReads _recordReads;
    JsonBox::JsonValue _city0;
    JsonBox::JsonValue _effects;
    JsonBox::JsonValue _battleData;
    // The battle request in flight: its "data" holds what was asked (the
    // rival's uid), so the reply can tell which rival was fought.
    JsonBox::JsonValue _battleRequest;
    JsonBox::JsonValue _slotsBase;
    JsonBox::JsonValue _shopPage1;
    JsonBox::JsonValue _shopPage2;
    JsonBox::JsonValue _shopPageNew;
    JsonBox::JsonValue _giftDaily;
    JsonBox::JsonValue _stringList;
    bool _stringListRead = false;
    JsonBox::JsonValue _formation;
    JsonBox::JsonValue _ad;
    JsonBox::JsonValue _mission;
    JsonBox::JsonValue _markList;
    JsonBox::JsonValue _markTables;
    JsonBox::JsonValue _markExp;
    JsonBox::JsonValue _basePush;
    JsonBox::JsonValue _vassal;
    JsonBox::JsonValue _vassalSkill;
    JsonBox::JsonValue _vassalTree;
    JsonBox::JsonValue _arenaData;
    int _hotUpdateVersion = 0;
    JsonBox::JsonValue _broadcastList;
    JsonBox::JsonValue _backendBroadcast;
    JsonBox::JsonValue _mailData;
    // The mail box's mails while it is open (null otherwise).
    JsonBox::JsonValue _mailList;
    // The arena's rivals list ("data" an array); a replay from the messages
    // empties it.
    JsonBox::JsonValue _arenaBattleRivals;
    JsonBox::JsonValue _singIn;
    JsonBox::JsonValue _currentServer;
    JsonBox::JsonValue _routerConfig;
    JsonBox::JsonValue _gskill;
    JsonBox::JsonValue _accountInfo;
    JsonBox::JsonValue _stageList;
    JsonBox::JsonValue _eventStageList;
    JsonBox::JsonValue _leaderboard;
    JsonBox::JsonValue _boardData;
    JsonBox::JsonValue _sboard;
    JsonBox::JsonValue _faq;
    JsonBox::JsonValue _events;
    JsonBox::JsonValue _title;
    JsonBox::JsonValue _fRecharge;
    JsonBox::JsonValue _task;
    JsonBox::JsonValue _story;
    std::string _languageSuffix;
    std::string _fontFile;
    bool _pushRewardCheckRunning = false;
    bool _pushRewardPosted = false;
    bool _pushRewardInvalidPosted = false;
    JsonBox::JsonValue _message;
    JsonBox::JsonValue _boardPost;
    JsonBox::JsonValue _playerInfo;
    bool _loginRecordBlocked = false;
    bool _loginRecorded = false;
    JsonBox::JsonValue _loginRecord;

private:
    DatModule(const DatModule&) = delete;
    DatModule& operator=(const DatModule&) = delete;
};

// The file `name` (a relative path such as "json/item_base.json") in the
// download folder that the hot update fills: writable folder + "download/" + name.
std::string getDownloadPath(const std::string& name);
