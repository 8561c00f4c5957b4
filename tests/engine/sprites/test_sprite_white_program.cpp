// Sprites and batches whose every vertex colour is opaque white draw with the
// texture-only program in place of the default colour one (the colour
// multiply is the bulk of a sprite's fragment cost); a tint of any kind
// brings the colour program back, a program set by hand is never replaced,
// and the pixels are the same either way.
#include <functional>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "support/sprite_test_view.h"

using namespace engine;
using namespace spritetest;
using fixtures::Image;
using fixtures::Rgba;

namespace {

class WhiteProgramTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        texture = CCTextureCache::sharedTextureCache()->addImage(writePng("strip.png", cellStrip()).c_str());
        ASSERT_NE(texture, nullptr);
    }

    // A 16 × 16 sprite of the strip's white cell, bottom-left at (x, y).
    CCSprite* whiteCell(float x, float y)
    {
        CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(3 * 8.0f + 2, 2, 4, 4));
        sprite->setScale(4);
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->setPosition(CCPoint(x, y));
        return sprite;
    }

    static GLuint currentProgram()
    {
        GLint name = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<GLuint>(name);
    }
    static GLuint builtin(const char* key)
    {
        return CCShaderCache::sharedShaderCache()->findProgram(key)->getProgram();
    }

    CCTexture2D* texture = nullptr;
};

struct Tint {
    const char* name;
    std::function<void(CCSprite*)> apply;
    bool white;  // every colour opaque white afterwards
    Rgba expected;  // the sprite's middle
};

// Tints and their undoing, applied in turn to one sprite.
std::vector<Tint> tints()
{
    return {
        {"coloured", [](CCSprite* s) { s->setColor(ccc3(0, 0, 128)); }, false, {0, 0, 128, 255}},
        {"white again", [](CCSprite* s) { s->setColor(ccWHITE); }, true, kWhite},
        {"half opacity", [](CCSprite* s) { s->setOpacity(128); }, false, {128, 128, 128, 255}},
        {"opaque again", [](CCSprite* s) { s->setOpacity(255); }, true, kWhite},
        {"tint action half way",
            [](CCSprite* s) {
                CCTintTo* tint = CCTintTo::create(1, 255, 0, 0);
                tint->startWithTarget(s);
                tint->update(0.5f);
            },
            false, {255, 128, 128, 255}},
        {"tinted back to white",
            [](CCSprite* s) {
                CCTintTo* tint = CCTintTo::create(1, 255, 255, 255);
                tint->startWithTarget(s);
                tint->update(1);
            },
            true, kWhite},
    };
}

TEST_F(WhiteProgramTest, BatchOfWhiteSpritesDrawsWithoutColourUntilOneIsTinted)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCSprite* tinted = whiteCell(10, 10);
    batch->addChild(whiteCell(40, 10));
    batch->addChild(tinted);
    batch->addChild(whiteCell(70, 10));

    EXPECT_EQ(draw(batch), 1u);
    EXPECT_EQ(currentProgram(), builtin(kCCShader_PositionTexture));
    for (const Tint& tint : tints()) {
        SCOPED_TRACE(tint.name);
        tint.apply(tinted);
        clear();
        EXPECT_EQ(draw(batch), 1u);
        EXPECT_EQ(currentProgram(),
            builtin(tint.white ? kCCShader_PositionTexture : kCCShader_PositionTextureColor));
        EXPECT_TRUE(sameColour(pixel(18, 18), tint.expected));
        EXPECT_TRUE(sameColour(pixel(48, 18), kWhite));
    }

    // Leaving the batch takes the sprite's colour with it.
    tinted->setColor(ccc3(0, 255, 0));
    draw(batch);
    EXPECT_EQ(currentProgram(), builtin(kCCShader_PositionTextureColor));
    batch->removeChild(tinted, true);
    clear();
    draw(batch);
    EXPECT_EQ(currentProgram(), builtin(kCCShader_PositionTexture));
    EXPECT_TRUE(sameColour(pixel(18, 18), kBackground));
    EXPECT_TRUE(sameColour(pixel(78, 18), kWhite));
}

TEST_F(WhiteProgramTest, LoneSpriteDrawsWithoutColourWhileWhite)
{
    CCSprite* sprite = whiteCell(10, 10);
    EXPECT_EQ(draw(sprite), 1u);
    EXPECT_EQ(currentProgram(), builtin(kCCShader_PositionTexture));
    for (const Tint& tint : tints()) {
        SCOPED_TRACE(tint.name);
        tint.apply(sprite);
        clear();
        EXPECT_EQ(draw(sprite), 1u);
        EXPECT_EQ(currentProgram(),
            builtin(tint.white ? kCCShader_PositionTexture : kCCShader_PositionTextureColor));
        EXPECT_TRUE(sameColour(pixel(18, 18), tint.expected));
    }
}

// Translucent, filtered texels drawn rotated and scaled, batched and alone:
// the texture-only program gives every pixel the colour program gives, and a
// colour program set by hand is kept.
TEST_F(WhiteProgramTest, SetProgramIsKeptAndBothProgramsDrawTheSamePixels)
{
    Image shades = Image::solid(16, 16, kWhite);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            shades.set(
                x, y, Rgba {uint8_t(x * 17), uint8_t(255 - y * 13), uint8_t(x * y), uint8_t(40 + x * 13)});
    CCTexture2D* translucent =
        CCTextureCache::sharedTextureCache()->addImage(writePng("shades.png", shades).c_str());
    ASSERT_NE(translucent, nullptr);

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(translucent, 4);
    CCSprite* lone = CCSprite::createWithTexture(translucent);
    lone->setPosition(CCPoint(90.3f, 85.6f));
    lone->setRotation(-17);
    lone->setScale(2.7f);
    for (int i = 0; i < 3; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(translucent);
        sprite->setPosition(CCPoint(25.5f + i * 13.2f, 30.25f + i * 9.1f));
        sprite->setRotation(31.0f * i + 7);
        sprite->setScale(1.3f + i);
        batch->addChild(sprite);
    }

    auto drawBoth = [&](GLuint expectedProgram) {
        clear(Rgba {30, 60, 90, 255});
        draw(batch);
        EXPECT_EQ(currentProgram(), expectedProgram);
        draw(lone);
        EXPECT_EQ(currentProgram(), expectedProgram);
        return vmtest::readPixels(0, 0, kView, kView).rgba;
    };
    const std::vector<uint8_t> textureOnly = drawBoth(builtin(kCCShader_PositionTexture));

    CCGLProgram* own = new CCGLProgram();
    CCShaderCache::sharedShaderCache()->buildBuiltinProgram(own, kCCShaderType_PositionTextureColor);
    batch->setShaderProgram(own);
    lone->setShaderProgram(own);
    const std::vector<uint8_t> coloured = drawBoth(own->getProgram());
    own->release();

    EXPECT_TRUE(textureOnly == coloured);
    clear(Rgba {30, 60, 90, 255});
    EXPECT_TRUE(vmtest::readPixels(0, 0, kView, kView).rgba != coloured) << "nothing was drawn";
}

}  // namespace
