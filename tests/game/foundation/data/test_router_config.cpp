// The route configuration read through the engine's Lua host from a
// router.lua among the resources, and the file name by target platform.
#include "game/foundation/data/RouterConfig.h"

#include "engine/base/CCScriptSupport.h"
#include "game/foundation/data/TableLookups.h"
#include "support/data_folder.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An application whose target platform the test chooses.
class PlatformApplication : public vmtest::TestApplication {
public:
    int getTargetPlatform() override { return platform; }
    int platform = engine::kTargetIphone;
};

class RouterConfigTest : public vmtest::DataFolderTest {
protected:
    void writeRouter(const std::string& script)
    {
        ASSERT_TRUE(fixtures::writeFile(bundled("router.lua"), script));
    }
    // getString as its readers use it, with null kept apart from "".
    std::string read(const char* key, bool* found = nullptr)
    {
        const char* value = RouterConfig::sharedRouterConfig()->getString(getRouterFileName().c_str(), key);
        if (found)
            *found = value != nullptr;
        return value ? value : "";
    }

    PlatformApplication application;
};

const char* kRouter = R"(
routerURL = "http://127.0.0.1:8642/router.php"
From_Third_Platform_id = "0"
ProtocolType = "ChannelDesktop"
Login_PHP = "/channel_login.php"
ChannelType = 12
TalkingDataChannelID = "desktop-test"
notText = {1, 2}
runs = (runs or 0) + 1
)";

TEST_F(RouterConfigTest, GlobalsThroughTheLuaHost)
{
    writeRouter(kRouter);
    bool found = false;
    EXPECT_EQ(read("routerURL", &found), "http://127.0.0.1:8642/router.php");
    EXPECT_TRUE(found);
    // The host is the installed script engine.
    EXPECT_EQ(engine::CCScriptEngineRegistry::sharedRegistry()->getEngineKind(), engine::kScriptEngineLua);

    EXPECT_EQ(getFromThirdPlatformId(), "0");
    EXPECT_EQ(getProtocolType(), "ChannelDesktop");
    EXPECT_EQ(getLoginPhp(), "/channel_login.php");
    EXPECT_EQ(getChannelType(), "12");  // a number comes back as its text
    EXPECT_EQ(getGameAnalyticsChannelId(), "desktop-test");

    // Globals that are missing or hold no text.
    for (const char* key : {"missing", "notText"}) {
        EXPECT_EQ(read(key, &found), "") << key;
        EXPECT_FALSE(found) << key;
    }

    // The script runs again on every read.
    const int before = std::stoi(read("runs"));
    EXPECT_EQ(std::stoi(read("runs")), before + 1);
    EXPECT_EQ(std::stoi(read("runs")), before + 2);
}

TEST_F(RouterConfigTest, ScriptsThatCannotRunAndMissingKeysGiveEmptyValues)
{
    bool found = true;
    // No file at all.
    EXPECT_EQ(read("routerURL", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(getProtocolType(), "");

    for (const char* script : {"routerURL = ", "error('refused')", "ProtocolType = nil"}) {
        SCOPED_TRACE(script);
        writeRouter(script);
        EXPECT_EQ(read("ChannelType", &found), "");
        EXPECT_FALSE(found);
        EXPECT_EQ(getChannelType(), "");
    }
    // The host is still usable after a failing script.
    writeRouter("ChannelType = 'ok'");
    EXPECT_EQ(getChannelType(), "ok");
}

TEST_F(RouterConfigTest, FileNameByTargetPlatform)
{
    writeRouter(kRouter);
    const struct {
        int platform;
        const char* fileName;
    } cases[] = {
        {engine::kTargetWindows, ""},
        {engine::kTargetLinux, ""},
        {engine::kTargetMacOS, ""},
        {engine::kTargetAndroid, "router.lua"},
        {engine::kTargetIphone, "router.lua"},
        {engine::kTargetIpad, "router.lua"},
        {engine::kTargetBlackBerry, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        application.platform = c.platform;
        EXPECT_EQ(getRouterFileName(), c.fileName);
        // Without a file name nothing can be read.
        EXPECT_EQ(getLoginPhp(), *c.fileName ? "/channel_login.php" : "");
    }
}

}  // namespace
