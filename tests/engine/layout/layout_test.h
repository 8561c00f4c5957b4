#pragma once
// The layout tests' ground: the director running headless, a temporary
// resource folder, layout files made by the layout writer from JSON, a
// reader over a chosen library and the developer log collected line by line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCData.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCActionManager.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/layout/LayoutWriter.h"

namespace layouttest {

inline std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void collectLog(const char* text)
{
    logLines().push_back(text);
}

class LayoutTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        vmtest::SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::CCFileUtilsDesktop::setResourceRoot(dir.path());
        logLines().clear();
        engine::CCSetLogObserver(collectLog);
        // A missing file is the reader's own failure to report, not an alert.
        m_failureAlert = engine::CCFileUtils::isFailureAlertEnabled();
        engine::CCFileUtils::setFailureAlertEnabled(false);
    }

    void TearDown() override
    {
        engine::CCSetLogObserver(nullptr);
        engine::CCFileUtils::setFailureAlertEnabled(m_failureAlert);
        engine::CCDevice::setProfile(engine::CCDevice::phoneProfile());
        // A timeline played on a file that never reached the stage keeps its
        // end call, which holds the file's nodes and they the action manager.
        director->getActionManager()->removeAllActions();
        engine::CCAnimationCache::purgeSharedAnimationCache();
        engine::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        vmtest::SceneTest::TearDown();
        engine::CCTextureCache::purgeSharedTextureCache();
        engine::CCFileUtilsDesktop::setResourceRoot("");
    }

    // Writes the layout file for a JSON description into the resource folder.
    void write(const std::string& name, const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(layoutwriter::writeLayoutFile(json, dir.file(name), &error)) << error;
    }

    static layoutwriter::Bytes encode(const std::string& json)
    {
        layoutwriter::Bytes bytes;
        std::string error;
        EXPECT_TRUE(layoutwriter::encodeLayout(json, &bytes, &error)) << error;
        return bytes;
    }

    engine::extension::CCBReader* newReader(engine::extension::CCNodeLoaderLibrary* library = nullptr)
    {
        engine::extension::CCBReader* reader = new engine::extension::CCBReader(
            library ? library : engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary());
        reader->autorelease();
        return reader;
    }

    engine::CCNode* load(const std::string& name, engine::CCObject* owner = nullptr,
        const engine::CCSize& size = engine::CCSize(480, 320),
        engine::extension::CCBAnimationManager** manager = nullptr,
        engine::extension::CCNodeLoaderLibrary* library = nullptr)
    {
        return newReader(library)->loadCcbiFile(name.c_str(), owner, size, manager);
    }

    // Loads bytes held in a buffer of exactly their size, so any over-read
    // is caught.
    engine::CCNode* loadBytes(const layoutwriter::Bytes& bytes, engine::CCObject* owner = nullptr,
        engine::extension::CCNodeLoaderLibrary* library = nullptr,
        engine::extension::CCBAnimationManager** manager = nullptr)
    {
        unsigned char* copy = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        engine::extension::CCData* data = new engine::extension::CCData(copy, bytes.size());
        engine::CCNode* root =
            newReader(library)->loadFromData(data, owner, engine::CCSize(480, 320), manager);
        data->release();
        return root;
    }

    static size_t countLines(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& line : logLines())
            count += line.find(part) != std::string::npos;
        return count;
    }

    static std::string allLines()
    {
        std::string text;
        for (const std::string& line : logLines())
            text += line + "\n";
        return text;
    }

    fixtures::TempDir dir;

private:
    bool m_failureAlert = false;
};

}  // namespace layouttest
