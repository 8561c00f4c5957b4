// The reply step every panel's reply handler shares: the outcome, the error
// text of a code (the caller's default key when the code has none), merging
// "base_data", taking the news, and the error alert, on writer-made alert
// files and a string table of a few rows.
#include <string>

#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/replies/ReplyStep.h"
#include "support/panel_kit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Gives each test a string table of five known rows in the shared data module, and wraps a bare
// response in the envelope a reply step reads. The tests work on that module's own fields, so a
// test that needs particular player data or broadcasts must set them itself before it builds a
// step.
class ReplyStepTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before the shared module is touched.
        if (HasFatalFailure())
            return;
        DatModule* data = DatModule::sharedDatModule();
        // Texts are looked up in a column named after the current language: with the suffix "_en"
        // the column is "string_en". Taking the suffix from the module keeps the rows readable
        // whatever it is set to.
        const std::string text = "string" + data->getLanguageSuffix();
        JsonValue rows = JsonValue::parseString(R"([
            {"ID": "item_hint_008", "T": "try again later"},
            {"ID": "item_hint_061", "T": "network failure"},
            {"ID": "hint_no_gold", "T": "not enough gold"},
            {"ID": "sys_error7", "T": "no coins"},
            {"ID": "globe_accpect", "T": "OK"}])");
        // The rows are written with a short "T" column, which is moved here to the language's
        // column. The loop takes references so that the table itself is edited, and the text is
        // copied before "T" is erased.
        for (JsonValue& row : rows.arrayRef()) {
            row[text] = row["T"];
            row.objectRef().erase("T");
        }
        // This replaces the whole table, so a code without a row above is certain to be missing;
        // the cases with code 12 depend on that.
        data->_stringList["StringList"]["String"] = rows;
    }

    // {"request": [...], "response": <response>}
    static JsonValue replyOf(const char* response)
    {
        // The request is an array with the action's name first and its arguments second, which is
        // why the tests read the name at index 0.
        JsonValue reply;
        reply["request"] = JsonValue::parseString(R"(["city.upgrade", {"key": "dojo"}])");
        reply["response"] = JsonValue::parseString(response);
        return reply;
    }
};

TEST_F(ReplyStepTest, TheOutcomeAndTheErrorTextOfACode)
{
    struct Case {
        const char* response;
        const char* key;  // null: the default key
        bool succeeded;
        const char* text;
    };
    // A positive code is looked up as "sys_error" plus its number: 7 finds "no coins", while 12
    // has no row and gives the fixed English text. A negative code such as -3 counts as no code
    // and falls back to the default key. Results 1 and 2 both succeed, but the string "1" does
    // not, so the type matters as well as the value. An empty or null response is a refusal with
    // the default text.
    const Case cases[] = {
        {R"({"result": 1})", nullptr, true, "try again later"},
        {R"({"result": 2})", nullptr, true, "try again later"},
        {R"({"result": 0})", nullptr, false, "try again later"},
        {R"({"result": 0})", "hint_no_gold", false, "not enough gold"},
        // A code the table has wins over the caller's key.
        {R"({"result": 0, "data": 7})", "hint_no_gold", false, "no coins"},
        // A server code the table lacks reads as unknown, whatever the key.
        {R"({"result": 0, "data": 12})", nullptr, false, "Unknown Error Code 12!"},
        {R"({"result": 0, "data": 12})", "hint_no_gold", false, "Unknown Error Code 12!"},
        {R"({"result": 0, "data": -3})", nullptr, false, "try again later"},
        // The exchange itself failed.
        {R"({"err": -1})", nullptr, false, "network failure"},
        {R"({"result": "1"})", nullptr, false, "try again later"},
        {R"({})", nullptr, false, "try again later"},
        {"null", nullptr, false, "try again later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.response) + " " + (c.key ? c.key : "(default key)"));
        const JsonValue reply = replyOf(c.response);
        // The snapshot is taken before the step is built, so a change made by the constructor
        // would show up as well as one made by the getters.
        const std::string before = reply.toCompactString();
        ReplyStep step(reply);
        EXPECT_EQ(step.succeeded(), c.succeeded);
        EXPECT_EQ(c.key ? step.errorText(c.key) : step.errorText(), c.text);
        EXPECT_EQ(step.request()[0].stringOrEmpty(), "city.upgrade");
        // Reading never inserts into the reply.
        EXPECT_EQ(reply.toCompactString(), before);
    }
}

TEST_F(ReplyStepTest, MergingAndTakingTheNewsAreSeparateSteps)
{
    DatModule* data = DatModule::sharedDatModule();
    const char* player = R"({"user": {"gold": 100, "name": "Ren"}, "messages": [{"id": 1}]})";
    const char* response = R"({"result": 1,
        "base_data": {"user": {"gold": 90}, "city": {"dojo": {"lv": 2}}},
        "new_messages": [{"id": 2}, {"id": 3}],
        "new_broadcast": [{"text": "b2"}],
        "backend_broadcast": {"text": "notice"}})";
    // The two flags choose which steps run; the remaining fields are the compact JSON expected in
    // each store afterwards. A store whose step did not run must keep its starting value.
    struct Case {
        bool merge;
        bool news;
        const char* user;
        const char* city;
        const char* messages;
        const char* broadcasts;
        const char* backend;
    };
    const Case cases[] = {
        {false, false, R"({"gold":100,"name":"Ren"})", "null", R"([{"id":1}])", R"([{"text":"b1"}])",
            R"({"text":"old"})"},
        // Only the members the reply names change.
        {true, false, R"({"gold":90,"name":"Ren"})", R"({"dojo":{"lv":2}})", R"([{"id":1}])",
            R"([{"text":"b1"}])", R"({"text":"old"})"},
        // The last new message first; broadcasts appended.
        {false, true, R"({"gold":100,"name":"Ren"})", "null", R"([{"id":3},{"id":2},{"id":1}])",
            R"([{"text":"b1"},{"text":"b2"}])", R"({"text":"notice"})"},
        {true, true, R"({"gold":90,"name":"Ren"})", R"({"dojo":{"lv":2}})", R"([{"id":3},{"id":2},{"id":1}])",
            R"([{"text":"b1"},{"text":"b2"}])", R"({"text":"notice"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.merge ? "merge " : "") + (c.news ? "news" : ""));
        // All three stores are set again on every pass, because the module is shared and the
        // previous case's merge or news would otherwise carry over.
        data->_userDataServer = JsonValue::parseString(player);
        data->_broadcastList = JsonValue::parseString(R"([{"text": "b1"}])");
        data->_backendBroadcast = JsonValue::parseString(R"({"text": "old"})");
        const JsonValue reply = replyOf(response);
        ReplyStep step(reply);
        if (c.merge)
            step.mergeBaseData();
        if (c.news)
            step.takeNews();
        // The merge goes member by member: gold drops from 100 to 90 while the name, which the
        // reply leaves out, survives. The city is null until a merge brings it in.
        EXPECT_EQ(::playerData()["user"].toCompactString(), c.user);
        EXPECT_EQ(::playerData()["city"].toCompactString(), c.city);
        EXPECT_EQ(::playerData()["messages"].toCompactString(), c.messages);
        EXPECT_EQ(data->_broadcastList.toCompactString(), c.broadcasts);
        EXPECT_EQ(data->_backendBroadcast.toCompactString(), c.backend);
    }

    // A reply without news leaves the messages and broadcasts as they are
    // and clears the backend's notice, as every handler did by hand.
    data->_backendBroadcast = JsonValue::parseString(R"({"text": "old"})");
    // This part goes on from what the last case left, where both steps ran: three messages, two
    // broadcasts and 90 gold. Reordering the cases above changes what is expected here.
    const JsonValue quiet = replyOf(R"({"result": 1})");
    ReplyStep(quiet).takeNews();
    ReplyStep(quiet).mergeBaseData();
    EXPECT_EQ(::playerData()["messages"].toCompactString(), R"([{"id":3},{"id":2},{"id":1}])");
    EXPECT_EQ(data->_broadcastList.toCompactString(), R"([{"text":"b1"},{"text":"b2"}])");
    EXPECT_TRUE(data->_backendBroadcast.holdsNull());
    EXPECT_EQ(::playerData()["user"]["gold"].intOrZero(), 90);
}

TEST_F(ReplyStepTest, ARefusalTakesTheNewsUnlessItsHandlerSaysItHasNoTail)
{
    DatModule* data = DatModule::sharedDatModule();
    struct Case {
        const char* response;
        ReplyStep::OnRefusal onRefusal;
        bool taken;
    };
    // The same refusal appears with both settings, so only the setting can explain the different
    // outcome. A failed exchange counts as a refusal too.
    const Case cases[] = {
        {R"({"result": 0, "data": 7})", ReplyStep::OnRefusal::kTail, true},
        {R"({"result": 0, "data": 7})", ReplyStep::OnRefusal::kNoTail, false},
        {R"({"err": -1})", ReplyStep::OnRefusal::kNoTail, false},
        // The rule is about refusals: a success always carries its tail.
        {R"({"result": 1})", ReplyStep::OnRefusal::kNoTail, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.response) + (c.onRefusal == ReplyStep::OnRefusal::kTail ? " tail" : " no tail"));
        data->_userDataServer = JsonValue::parseString(R"({"messages": [{"id": 1}]})");
        data->_broadcastList = JsonValue::parseString(R"([{"text": "b1"}])");
        data->_backendBroadcast = JsonValue::parseString(R"({"text": "old"})");
        // Every response is given the same three kinds of news, so a store that stays unchanged
        // shows the news was passed over rather than absent.
        JsonValue reply = replyOf(c.response);
        reply["response"]["new_messages"] = JsonValue::parseString(R"([{"id": 2}])");
        reply["response"]["new_broadcast"] = JsonValue::parseString(R"([{"text": "b2"}])");
        reply["response"]["backend_broadcast"] = JsonValue::parseString(R"({"text": "notice"})");
        ReplyStep(reply, c.onRefusal).takeNews();
        EXPECT_EQ(::playerData()["messages"].toCompactString(),
            c.taken ? R"([{"id":2},{"id":1}])" : R"([{"id":1}])");
        EXPECT_EQ(data->_broadcastList.toCompactString(),
            c.taken ? R"([{"text":"b1"},{"text":"b2"}])" : R"([{"text":"b1"}])");
        // When the news is not taken, even the backend's old notice stays. That differs from
        // taking news from a reply that has none, which clears the notice.
        EXPECT_EQ(data->_backendBroadcast.toCompactString(),
            c.taken ? R"({"text":"notice"})" : R"({"text":"old"})");
    }
}

TEST_F(ReplyStepTest, TheErrorAlertShowsTheCodesTextWhereTheHandlerPutsIt)
{
    writeGamePanels("ui", {"alert"});
    CCLayer* parent = CCLayer::create();
    run(parent);
    // Depth and tag differ from case to case, so an alert that ignored its arguments and used
    // fixed values would fail.
    struct Case {
        const char* response;
        const char* key;
        int z;
        int tag;
        const char* text;
    };
    const Case cases[] = {
        {R"({"result": 0})", ReplyStep::kDefaultErrorKey, 1, 1, "try again later"},
        {R"({"result": 0})", "hint_no_gold", 5, 77, "not enough gold"},
        {R"({"result": 0, "data": 7})", "hint_no_gold", 2, 3, "no coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        const JsonValue reply = replyOf(c.response);
        NUIAlert* alert = ReplyStep(reply).showError(parent, c.key, c.z, c.tag);
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getParent(), parent);
        EXPECT_EQ(alert->getZOrder(), c.z);
        EXPECT_EQ(alert->getTag(), c.tag);
        // Both sides are compared as strings, since comparing the raw character pointers would
        // compare addresses.
        EXPECT_EQ(std::string(alert->getLabelText()->getString()), c.text);
        EXPECT_EQ(std::string(alert->getLabelButtonOKText()->getString()), "OK");
        // The alert is taken off before the next pass, so each case starts with a parent that
        // holds no earlier alert.
        alert->removeFromParentAndCleanup(true);
    }
    // With no parent to hang it on, no alert is made and the caller gets null; the accept alert
    // likewise returns null when its first argument is null, even with a valid parent.
    EXPECT_EQ(ReplyStep(replyOf(R"({"result": 0})")).showError(nullptr), nullptr);
    EXPECT_EQ(showAcceptAlert(nullptr, parent, "text", 1, 1), nullptr);
}

}  // namespace
