// Sprite batch node: one draw call for all its sprites, drawing order by z
// (also below and above a batched parent), nested sprites following every
// parent on the way up, quads following property changes, growth and its
// limit, removal, and what it refuses.
#include <vector>

#include "engine/base/CCArray.h"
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

class BatchNodeTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        texture = CCTextureCache::sharedTextureCache()->addImage(writePng("strip.png", cellStrip()).c_str());
        ASSERT_NE(texture, nullptr);
    }

    // A 16 × 16 sprite of one colour cell (0 red … 3 white), bottom-left at (x, y).
    CCSprite* cell(int index, float x, float y)
    {
        CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(index * 8.0f + 2, 2, 4, 4));
        sprite->setScale(4);
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->setPosition(CCPoint(x, y));
        return sprite;
    }

    // descendants[i] has atlas index i and its quad at i.
    void expectConsistent(CCSpriteBatchNode* batch)
    {
        CCArray* descendants = batch->getDescendants();
        ASSERT_EQ(descendants->count(), batch->getTextureAtlas()->getTotalQuads());
        for (unsigned int i = 0; i < descendants->count(); ++i)
            EXPECT_EQ(static_cast<CCSprite*>(descendants->objectAtIndex(i))->getAtlasIndex(), i) << i;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(BatchNodeTest, ChildrenDrawInZOrderWithOneDrawCall)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    // Overlapping left to right: green (z -1), red (z 0), blue (z 1).
    CCSprite* a = cell(0, 20, 20);
    CCSprite* b = cell(1, 10, 20);
    CCSprite* c = cell(2, 30, 20);
    batch->addChild(a, 0);
    batch->addChild(b, -1);
    batch->addChild(c, 1);

    struct Step {
        const char* name;
        CCSprite* moved;
        int z;
        Rgba at12, at22, at32, at42;
    } steps[] = {
        {"as added", nullptr, 0, kGreen, kRed, kBlue, kBlue},
        {"blue below all", c, -2, kGreen, kRed, kRed, kBlue},
        {"green on top", b, 5, kGreen, kGreen, kRed, kBlue},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.moved)
            batch->reorderChild(step.moved, step.z);
        clear();
        EXPECT_EQ(draw(batch), 1u);
        EXPECT_TRUE(sameColour(pixel(12, 25), step.at12));
        EXPECT_TRUE(sameColour(pixel(22, 25), step.at22));
        EXPECT_TRUE(sameColour(pixel(32, 25), step.at32));
        EXPECT_TRUE(sameColour(pixel(42, 25), step.at42));
        expectConsistent(batch);
        if (HasFailure())
            ADD_FAILURE() << "view saved at " << saveView(std::string("batch_") + step.name);
    }
    // The descendants follow the drawing order.
    CCArray* descendants = batch->getDescendants();
    EXPECT_EQ(descendants->objectAtIndex(0), c);
    EXPECT_EQ(descendants->objectAtIndex(1), a);
    EXPECT_EQ(descendants->objectAtIndex(2), b);
}

TEST_F(BatchNodeTest, ChildrenOfABatchedSpriteDrawBelowAndAboveIt)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCSprite* parent = cell(0, 20, 20);
    batch->addChild(parent);
    // Children in the parent's space (scaled by 4): all on top of it.
    CCSprite* below = CCSprite::createWithTexture(texture, CCRect(10, 2, 4, 4));
    below->setAnchorPoint(CCPoint(0, 0));
    CCSprite* above = CCSprite::createWithTexture(texture, CCRect(18, 2, 4, 4));
    above->setAnchorPoint(CCPoint(0, 0));
    above->setPosition(CCPoint(2, 0));
    parent->addChild(above, 1);
    parent->addChild(below, -1);

    clear();
    EXPECT_EQ(draw(batch), 1u);
    CCArray* descendants = batch->getDescendants();
    ASSERT_EQ(descendants->count(), 3u);
    EXPECT_EQ(descendants->objectAtIndex(0), below);
    EXPECT_EQ(descendants->objectAtIndex(1), parent);
    EXPECT_EQ(descendants->objectAtIndex(2), above);
    expectConsistent(batch);
    // The child below is hidden by the parent, the child above shows (x 28..35).
    EXPECT_TRUE(sameColour(pixel(22, 22), kRed));
    EXPECT_TRUE(sameColour(pixel(30, 22), kBlue));

    // An invisible parent hides its batched children too.
    parent->setVisible(false);
    clear();
    draw(batch);
    EXPECT_TRUE(sameColour(pixel(22, 22), kBackground));
    EXPECT_TRUE(sameColour(pixel(30, 22), kBackground));
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[2].tr.vertices.x, 0);
}

TEST_F(BatchNodeTest, GrandchildrenFollowEveryParentOnTheWayToTheBatch)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCSprite* parent = cell(0, 20, 20);
    batch->addChild(parent);
    // In the parent's space (scaled by 4): the child at x 28..43, its own
    // child 4 units further at x 44..59.
    CCSprite* child = CCSprite::createWithTexture(texture, CCRect(18, 2, 4, 4));
    child->setAnchorPoint(CCPoint(0, 0));
    child->setPosition(CCPoint(2, 0));
    parent->addChild(child);
    CCSprite* grandchild = CCSprite::createWithTexture(texture, CCRect(26, 2, 4, 4));
    grandchild->setAnchorPoint(CCPoint(0, 0));
    grandchild->setPosition(CCPoint(4, 0));
    child->addChild(grandchild);

    struct Step {
        const char* name;
        void (*apply)(CCSprite* parent, CCSprite* child);
        int x, y;  // a pixel of the grandchild
    } steps[] = {
        {"as placed", [](CCSprite*, CCSprite*) {}, 50, 22},
        {"the middle sprite moved up", [](CCSprite*, CCSprite* c) { c->setPosition(CCPoint(2, 4)); }, 50, 38},
        {"the top sprite moved right", [](CCSprite* p, CCSprite*) { p->setPosition(CCPoint(40, 20)); }, 70,
            38},
        {"the top sprite halved", [](CCSprite* p, CCSprite*) { p->setScale(2); }, 54, 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(parent, child);
        clear();
        EXPECT_EQ(draw(batch), 1u);
        EXPECT_TRUE(sameColour(pixel(step.x, step.y), kWhite));
    }
    // Halved, nothing reaches where the grandchild was before.
    EXPECT_TRUE(sameColour(pixel(70, 38), kBackground));
}

TEST_F(BatchNodeTest, ChangedSpritesRewriteTheirQuads)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCSprite* sprite = cell(2, 10, 10);
    batch->addChild(sprite);
    clear();
    draw(batch);
    EXPECT_TRUE(sameColour(pixel(15, 15), kBlue));

    struct Change {
        const char* name;
        void (*apply)(CCSprite*);
        int x, y;
        Rgba expected;
    } changes[] = {
        {"moved", [](CCSprite* s) { s->setPosition(CCPoint(60, 70)); }, 65, 75, kBlue},
        {"coloured", [](CCSprite* s) { s->setColor(ccc3(0, 0, 128)); }, 65, 75, {0, 0, 128, 255}},
        {"rotated about its corner", [](CCSprite* s) { s->setRotation(90); }, 65, 65, {0, 0, 128, 255}},
        {"smaller", [](CCSprite* s) { s->setScale(1); }, 61, 67, {0, 0, 128, 255}},
        {"scaled as a plain node", [](CCSprite* s) { static_cast<CCNode*>(s)->setScale(2); }, 66, 63,
            {0, 0, 128, 255}},
        {"back to scale 1", [](CCSprite* s) { s->setScale(1); }, 61, 67, {0, 0, 128, 255}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(sprite);
        clear();
        EXPECT_EQ(draw(batch), 1u);
        EXPECT_TRUE(sameColour(pixel(change.x, change.y), change.expected));
        if (HasFailure())
            ADD_FAILURE() << "view saved at " << saveView(std::string("batch_") + change.name);
    }
    // After scaling back to 1 the sprite no longer reaches where it was.
    EXPECT_TRUE(sameColour(pixel(70, 58), kBackground));
}

// The atlas takes the sprite's whole quad when it joins (rotated, flipped
// and tinted texture corners included), keeps it in step while batched, and
// the sprite leaves with the same texture corners and colour.
TEST_F(BatchNodeTest, AtlasHoldsTheSpritesQuadWhileBatched)
{
    auto expectSame = [](const ccV3F_C4B_T2F_Quad& a, const ccV3F_C4B_T2F_Quad& b, bool vertices) {
        const ccV3F_C4B_T2F ca[4] = {a.tl, a.bl, a.tr, a.br};
        const ccV3F_C4B_T2F cb[4] = {b.tl, b.bl, b.tr, b.br};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(ca[i].texCoords.u, cb[i].texCoords.u);
            EXPECT_FLOAT_EQ(ca[i].texCoords.v, cb[i].texCoords.v);
            EXPECT_EQ(ca[i].colors.r, cb[i].colors.r);
            EXPECT_EQ(ca[i].colors.g, cb[i].colors.g);
            EXPECT_EQ(ca[i].colors.b, cb[i].colors.b);
            EXPECT_EQ(ca[i].colors.a, cb[i].colors.a);
            if (vertices) {
                EXPECT_FLOAT_EQ(ca[i].vertices.x, cb[i].vertices.x);
                EXPECT_FLOAT_EQ(ca[i].vertices.y, cb[i].vertices.y);
                EXPECT_FLOAT_EQ(ca[i].vertices.z, cb[i].vertices.z);
            }
        }
    };
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    batch->addChild(cell(0, 0, 0));
    CCSprite* sprite = cell(1, 10, 10);
    sprite->setTextureRect(CCRect(10, 2, 4, 6), true, CCSize(6, 4));
    sprite->setFlipY(true);
    sprite->setColor(ccc3(200, 100, 50));
    sprite->setOpacity(128);
    const ccV3F_C4B_T2F_Quad alone = sprite->getQuad();
    EXPECT_NE(alone.tl.texCoords.u, alone.bl.texCoords.u);
    EXPECT_EQ(alone.tr.colors.a, 128);

    batch->addChild(sprite);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    ASSERT_EQ(sprite->getAtlasIndex(), 1u);
    expectSame(quads[1], alone, true);

    sprite->setVertexZ(3);
    sprite->setOpacity(255);
    draw(batch);
    quads = batch->getTextureAtlas()->getQuads();
    expectSame(quads[1], sprite->getQuad(), true);
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.z, 3);
    EXPECT_EQ(quads[1].bl.colors.a, 255);

    const ccV3F_C4B_T2F_Quad batched = quads[1];
    sprite->retain();
    batch->removeChild(sprite, true);
    const ccV3F_C4B_T2F_Quad left = sprite->getQuad();
    expectSame(left, batched, false);
    EXPECT_FLOAT_EQ(left.tr.vertices.x, alone.tr.vertices.x);
    EXPECT_FLOAT_EQ(left.tr.vertices.z, 0);
    sprite->release();
}

// A sprite placed between others goes in with its own corners; the quads
// after it move along intact, and each sprite reads its corners back from
// the atlas.
TEST_F(BatchNodeTest, QuadPlacedBetweenOthersCarriesItsOwnCorners)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCSprite* first = cell(0, 10, 10);
    CCSprite* second = cell(1, 40, 10);
    batch->addChild(first);
    batch->addChild(second);
    draw(batch);
    const ccV3F_C4B_T2F_Quad secondDrawn = batch->getTextureAtlas()->getQuads()[1];
    EXPECT_FLOAT_EQ(secondDrawn.bl.vertices.x, 40);

    CCSprite* placed = cell(2, 70, 10);
    const ccV3F_C4B_T2F_Quad alone = placed->getQuad();
    batch->insertChild(placed, 1);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(second->getAtlasIndex(), 2u);
    const ccV3F_C4B_T2F_Quad readBack = second->getQuad();
    const ccV3F_C4B_T2F_Quad* compared[][2] = {
        {&quads[1], &alone},  // placed: its own corners
        {&quads[2], &secondDrawn},  // moved along intact
        {&readBack, &secondDrawn},  // read back from the atlas
    };
    for (const auto& pair : compared) {
        const ccV3F_C4B_T2F a[4] = {pair[0]->tl, pair[0]->bl, pair[0]->tr, pair[0]->br};
        const ccV3F_C4B_T2F b[4] = {pair[1]->tl, pair[1]->bl, pair[1]->tr, pair[1]->br};
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(testing::Message() << "pair " << (&pair - compared) << ", corner " << corner);
            EXPECT_FLOAT_EQ(a[corner].vertices.x, b[corner].vertices.x);
            EXPECT_FLOAT_EQ(a[corner].vertices.y, b[corner].vertices.y);
        }
    }
}

TEST_F(BatchNodeTest, AtlasGrowsByAThirdUpToTheIndexLimit)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), kCCSpriteBatchDefaultCapacity);
    for (int i = 0; i < 30; ++i)
        batch->addChild(cell(i % 4, float(i), 0));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    expectConsistent(batch);

    // Near the limit the growth stops at what 16-bit indices address; one
    // sprite more is refused and the batch keeps drawing with one call.
    const unsigned int limit = CCTextureAtlas::kCCTextureAtlasMaxCapacity;
    CCSpriteBatchNode* big = CCSpriteBatchNode::createWithTexture(texture, limit - 10);
    for (unsigned int i = 0; i < limit; ++i)
        big->addChild(CCSprite::createWithTexture(texture, CCRect(0, 0, 1, 1)));
    EXPECT_EQ(big->getTextureAtlas()->getCapacity(), limit);
    CCSprite* extra = cell(0, 0, 0);
    big->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(big->getChildrenCount(), limit);
    EXPECT_EQ(big->getTextureAtlas()->getTotalQuads(), limit);
    EXPECT_EQ(draw(big), 1u);
}

TEST_F(BatchNodeTest, RemovedSpriteLeavesTheAtlasAndDrawsItself)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCSprite* sprites[] = {cell(0, 0, 0), cell(1, 20, 0), cell(2, 40, 0), cell(3, 60, 0)};
    for (CCSprite* sprite : sprites)
        batch->addChild(sprite);
    draw(batch);
    CCSprite* removed = sprites[1];
    removed->retain();
    batch->removeChild(removed, true);
    EXPECT_EQ(removed->getAtlasIndex(), kCCSpriteIndexNone);
    EXPECT_EQ(removed->getBatchNode(), nullptr);
    EXPECT_EQ(sprites[2]->getAtlasIndex(), 1u);
    EXPECT_EQ(sprites[3]->getAtlasIndex(), 2u);
    expectConsistent(batch);

    clear();
    EXPECT_EQ(draw(batch), 1u);
    EXPECT_TRUE(sameColour(pixel(25, 5), kBackground));
    EXPECT_TRUE(sameColour(pixel(45, 5), kBlue));
    EXPECT_EQ(draw(removed), 1u);
    EXPECT_TRUE(sameColour(pixel(25, 5), kGreen));
    removed->release();

    batch->removeChild(nullptr, true);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(sprites[0]->getBatchNode(), nullptr);
    clear();
    EXPECT_EQ(draw(batch), 0u);
}

TEST_F(BatchNodeTest, SpritesOutlivingTheirBatchNodeDrawThemselves)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    batch->retain();
    CCSprite* survivor = cell(1, 10, 10);
    survivor->retain();
    batch->addChild(survivor);
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    batch->release();

    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    survivor->setColor(ccc3(255, 255, 255));
    survivor->setPosition(CCPoint(30, 30));
    clear();
    EXPECT_EQ(draw(survivor), 1u);
    EXPECT_TRUE(sameColour(pixel(35, 35), kGreen));
    survivor->release();
}

TEST_F(BatchNodeTest, RefusesWhatItCannotDraw)
{
    EXPECT_EQ(CCSpriteBatchNode::createWithTexture(nullptr, 10), nullptr);
    EXPECT_EQ(CCSpriteBatchNode::create(dir.file("absent.png").c_str(), 10), nullptr);

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    batch->setTexture(nullptr);
    EXPECT_EQ(batch->getTexture(), texture);

    CCTexture2D* other = CCTextureCache::sharedTextureCache()->addImage(
        writePng("other.png", Image::solid(4, 4, kWhite)).c_str());
    CCNode* plain = CCNode::create();
    CCSprite* foreign = CCSprite::createWithTexture(other);
    CCSprite* parentOfPlain = cell(0, 0, 0);
    parentOfPlain->addChild(CCNode::create());
    batch->addChild(plain);
    batch->addChild(foreign);
    batch->addChild(parentOfPlain);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

    // A batched sprite takes only sprites of the batch's texture as well.
    CCSprite* member = cell(0, 0, 0);
    batch->addChild(member);
    member->addChild(CCNode::create());
    member->addChild(CCSprite::createWithTexture(other));
    EXPECT_EQ(member->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getDescendants()->count(), 1u);
}

// A sprite's atlas is its batch node's, the one the batch node has now, or
// one set by hand until the sprite joins or leaves a batch node. A new
// texture or atlas of the batch node leaves what its sprites show as it was.
TEST_F(BatchNodeTest, SpritesWriteToTheirBatchNodesAtlas)
{
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCSprite* sprite = cell(1, 10, 10);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    CCTextureAtlas* own = CCTextureAtlas::createWithTexture(texture, 1);
    sprite->setTextureAtlas(own);
    EXPECT_EQ(sprite->getTextureAtlas(), own);
    batch->addChild(sprite);
    EXPECT_EQ(sprite->getTextureAtlas(), batch->getTextureAtlas());
    const ccV3F_C4B_T2F_Quad shown = sprite->getQuad();

    // Twice as wide: the same texture coordinates would show other pixels,
    // yet the sprite shows what it showed until its rect is applied again.
    CCTexture2D* wider = CCTextureCache::sharedTextureCache()->addImage(
        writePng("wide.png", Image::solid(64, 8, kWhite)).c_str());
    ASSERT_NE(wider, nullptr);
    CCTextureAtlas* replacement = CCTextureAtlas::createWithTexture(wider, 4);
    replacement->insertQuad(&shown, 0);
    batch->setTextureAtlas(replacement);
    EXPECT_EQ(sprite->getTextureAtlas(), replacement);
    sprite->setPosition(CCPoint(20, 20));
    draw(batch);
    const ccV3F_C4B_T2F_Quad moved = replacement->getQuads()[0];
    EXPECT_FLOAT_EQ(moved.tr.texCoords.u, shown.tr.texCoords.u);
    EXPECT_FLOAT_EQ(moved.bl.texCoords.u, shown.bl.texCoords.u);
    EXPECT_FLOAT_EQ(moved.bl.vertices.x, 20);
    batch->setTexture(texture);
    sprite->setTextureRect(CCRect(10, 2, 4, 4));
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoords.u, 14.0f / 32);
    sprite->setTextureAtlas(own);
    EXPECT_EQ(sprite->getTextureAtlas(), own);

    sprite->retain();
    batch->removeChild(sprite, true);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoords.u, 14.0f / 32);
    sprite->release();
}

TEST_F(BatchNodeTest, BlendFollowsTheTextureAlpha)
{
    CCTexture2D* straight = CCTextureCache::sharedTextureCache()->addImage(
        writePng("straight.png", Image::solid(4, 4, kWhite), fixtures::PngKind::RGB).c_str());
    ASSERT_NE(straight, nullptr);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(straight, 0);
    EXPECT_EQ(batch->getBlendFunc().src, CC_GL_SRC_ALPHA);
    EXPECT_EQ(batch->getBlendFunc().dst, CC_GL_ONE_MINUS_SRC_ALPHA);
    // A premultiplied texture later does not change it back.
    batch->setTexture(texture);
    EXPECT_EQ(batch->getBlendFunc().src, CC_GL_SRC_ALPHA);
    EXPECT_EQ(CCSpriteBatchNode::createWithTexture(texture, 0)->getBlendFunc().src, CC_GL_ONE);
}

}  // namespace
