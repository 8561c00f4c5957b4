// Timelines of layout files played frame by frame: moves, fades, tints,
// rotations (the long way round), frame changes and visibility at their
// keyframe times, the return of unanimated properties to their layout
// values (at once and over a tween), chaining, the delegate, every easing
// type, and requests for sequences the file lacks.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCBKeyframe.h"
#include "engine/layout/CCBRotateTo.h"
#include "engine/layout/CCBSequence.h"
#include "engine/layout/CCBSetSpriteFrame.h"
#include "engine/layout/CCBValue.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "tests/engine/layout/layout_test.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;
using layouttest::LayoutTest;
using layouttest::logLines;

namespace {

// A sixteenth of a second is exact in binary, so keyframe times fall on frames.
constexpr double kStep = 1.0 / 16.0;

// Hears the ends of sequences, with the frame each came in.
class Ends : public CCObject, public CCBAnimationManagerDelegate {
public:
    void sequenceDidComplete(const char* name) override { heard.push_back({name, *frameCount}); }
    struct End {
        std::string name;
        int frame;
        bool operator==(const End& other) const { return name == other.name && frame == other.frame; }
    };
    std::vector<End> heard;
    const int* frameCount = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Ends::End& end)
{
    return out << end.name << "@" << end.frame;
}

// "open" (1 s, then "idle") animates the mover; "idle" (0.5 s) only scales
// it, so everything else returns to the layout values.
const char* const kTimelineScreen = R"({
  "sequences": [{"name": "open", "id": 0, "duration": 1, "chained": 1},
                {"name": "idle", "id": 1, "duration": 0.5}],
  "autoPlay": 0,
  "root": {"class": "CCLayer", "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
    "children": [
      {"class": "CCSprite", "member": "mover",
       "timelines": [
         {"sequence": 0, "properties": [
           {"name": "position", "type": "Position", "keyframes": [
             {"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [100, 0]}, {"time": 1, "value": [100, 50]}]},
           {"name": "opacity", "type": "Byte", "keyframes": [
             {"time": 0.25, "value": 0}, {"time": 0.75, "value": 255}]},
           {"name": "color", "type": "Color3", "keyframes": [
             {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [255, 128, 0]}]},
           {"name": "rotation", "type": "Degrees", "keyframes": [
             {"time": 0, "value": 350}, {"time": 0.5, "value": 10}]},
           {"name": "displayFrame", "type": "SpriteFrame", "keyframes": [
             {"time": 0, "value": ["", "a.png"]}, {"time": 0.5, "value": ["", "b.png"]}]},
           {"name": "visible", "type": "Check", "keyframes": [
             {"time": 0, "value": false}, {"time": 0.5, "value": true}]}]},
         {"sequence": 1, "properties": [
           {"name": "scale", "type": "ScaleLock", "keyframes": [{"time": 0, "value": [2, 2]}]}]}],
       "properties": [
         {"type": "Position", "name": "position", "value": [10, 20], "positionType": 1},
         {"type": "Degrees", "name": "rotation", "value": 30},
         {"type": "ScaleLock", "name": "scale", "value": [1, 1]},
         {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "a.png"]},
         {"type": "Byte", "name": "opacity", "value": 200},
         {"type": "Color3", "name": "color", "value": [255, 255, 255]},
         {"type": "Check", "name": "visible", "value": false}]}]}})";

class TimelineTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        if (HasFatalFailure())
            return;
        driver->setManualMode(true, kStep);
        ASSERT_TRUE(fixtures::writePng(dir.file("a.png"), fixtures::Image::solid(8, 8, {255, 0, 0, 255})));
        ASSERT_TRUE(fixtures::writePng(dir.file("b.png"), fixtures::Image::solid(16, 16, {0, 0, 255, 255})));
        ends = new Ends();
        ends->frameCount = &frames;
    }

    void TearDown() override
    {
        if (manager)
            manager->release();
        if (ends)
            ends->release();
        LayoutTest::TearDown();
    }

    // Loads a file, keeps its manager and runs its root in a scene; the
    // frame after this one is the timelines' time 0.
    CCNode* show(const std::string& json)
    {
        write("screen.ccbi", json);
        CCNode* root = load("screen.ccbi", nullptr, CCSize(480, 320), &manager);
        EXPECT_NE(root, nullptr) << allLines();
        if (!root)
            return nullptr;
        manager->retain();
        manager->attachDelegate(ends);
        CCScene* scene = CCScene::create();
        scene->addChild(root);
        director->runWithScene(scene);
        frame();
        // The first step of a new action is its time 0.
        step(1);
        frames = 0;
        return root;
    }

    void step(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++frames;
            frame();
        }
    }

    CCTexture2D* texture(const char* name) { return CCTextureCache::sharedTextureCache()->addImage(name); }

    CCBAnimationManager* manager = nullptr;
    Ends* ends = nullptr;
    int frames = 0;
};

CCNode* timelineChild(CCNode* root, unsigned int index)
{
    return static_cast<CCNode*>(root->getChildren()->objectAtIndex(index));
}

CCSprite* spriteChild(CCNode* root, unsigned int index)
{
    return dynamic_cast<CCSprite*>(timelineChild(root, index));
}

TEST_F(TimelineTest, KeyframesPlayAtTheirTimesAndChainToTheNextSequence)
{
    CCNode* root = show(kTimelineScreen);
    ASSERT_NE(root, nullptr);
    CCSprite* mover = spriteChild(root, 0);
    ASSERT_NE(mover, nullptr);
    // The first "visible" keyframe is no instant value: the layout's stays.
    EXPECT_EQ(countLines("unsupported property name is visible"), 1u) << allLines();
    ASSERT_NE(manager->runningSequence(), nullptr);
    EXPECT_STREQ(manager->runningSequence()->name(), "open");

    struct Sample {
        int frame;  // sixteenths of a second
        float x, y, rotation;
        int opacity, red, green;
        const char* image;
        bool visible;
    };
    // Positions are measured from the top left, as the layout's is.
    const Sample samples[] = {
        {0, 0, 320, 350, 0, 0, 0, "a.png", false},
        {4, 50, 320, 180, 0, 63, 32, "a.png", false},
        {7, 87.5f, 320, 52.5f, 95, 111, 56, "a.png", false},
        {8, 100, 320, 10, 127, 127, 64, "b.png", true},
        {12, 100, 295, 10, 255, 191, 96, "b.png", true},
        {15, 100, 276.25f, 10, 255, 239, 120, "b.png", true},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        step(s.frame - frames);
        EXPECT_FLOAT_EQ(mover->getPosition().x, s.x);
        EXPECT_FLOAT_EQ(mover->getPosition().y, s.y);
        EXPECT_FLOAT_EQ(mover->getRotation(), s.rotation);
        EXPECT_NEAR(mover->getOpacity(), s.opacity, 1);
        EXPECT_NEAR(mover->getColor().r, s.red, 1);
        EXPECT_NEAR(mover->getColor().g, s.green, 1);
        EXPECT_EQ(mover->getColor().b, 0);
        EXPECT_EQ(mover->getTexture(), texture(s.image));
        EXPECT_EQ(mover->isVisible(), s.visible);
        EXPECT_TRUE(ends->heard.empty());
    }

    // At 1 s "open" ends, the delegate hears it and "idle" starts in the
    // same frame: it scales the mover and puts the rest back at once; its
    // time runs from the next frame.
    logLines().clear();
    step(1);
    EXPECT_EQ(ends->heard, std::vector<Ends::End>({{"open", 16}}));
    ASSERT_NE(manager->runningSequence(), nullptr);
    EXPECT_STREQ(manager->runningSequence()->name(), "idle");
    EXPECT_FLOAT_EQ(mover->getScaleX(), 2);
    EXPECT_FLOAT_EQ(mover->getScaleY(), 2);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 10);
    EXPECT_FLOAT_EQ(mover->getPosition().y, 300);
    EXPECT_FLOAT_EQ(mover->getRotation(), 30);
    EXPECT_EQ(mover->getOpacity(), 200);
    EXPECT_EQ(mover->getColor().g, 255);
    EXPECT_EQ(mover->getTexture(), texture("a.png"));
    EXPECT_EQ(countLines("unsupported property name is visible"), 1u) << allLines();

    step(8);
    EXPECT_EQ(ends->heard.size(), 1u);
    step(1);
    EXPECT_EQ(ends->heard, std::vector<Ends::End>({{"open", 16}, {"idle", 25}}));
    EXPECT_EQ(manager->runningSequence(), nullptr);
    step(16);
    EXPECT_EQ(ends->heard.size(), 2u);
    EXPECT_FLOAT_EQ(mover->getScaleX(), 2);
}

TEST_F(TimelineTest, UnknownSequencesAreIgnoredAndTweensMoveBackToLayoutValues)
{
    CCNode* root = show(kTimelineScreen);
    ASSERT_NE(root, nullptr);
    CCSprite* mover = spriteChild(root, 0);
    ASSERT_NE(mover, nullptr);
    step(4);

    // Nothing the file lacks stops or resets the running sequence.
    logLines().clear();
    manager->playSequenceNamed("close");
    manager->playSequenceById(7, 0.5f);
    EXPECT_EQ(logLines().size(), 2u) << allLines();
    EXPECT_EQ(countLines("close"), 1u);
    EXPECT_EQ(countLines("7"), 1u);
    EXPECT_EQ(manager->sequenceIdNamed("close"), -1);
    EXPECT_STREQ(manager->runningSequence()->name(), "open");
    step(4);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 100);
    EXPECT_FLOAT_EQ(mover->getRotation(), 10);

    // "idle" with a half-second tween: the properties it does not animate
    // travel back to the layout's values, its single keyframe is reached
    // over the tween too, and the stopped "open" never reports its end.
    manager->playSequenceById(1, 0.5f);
    step(1);
    EXPECT_FLOAT_EQ(mover->getRotation(), 10);
    step(4);
    EXPECT_FLOAT_EQ(mover->getRotation(), 20);
    EXPECT_FLOAT_EQ(mover->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 55);
    EXPECT_FLOAT_EQ(mover->getPosition().y, 310);
    step(4);
    EXPECT_FLOAT_EQ(mover->getRotation(), 30);
    EXPECT_FLOAT_EQ(mover->getScaleY(), 2);
    EXPECT_EQ(mover->getOpacity(), 200);
    EXPECT_EQ(mover->getTexture(), texture("a.png"));
    // The layout hid the node: the tweened "visible" hides it again.
    EXPECT_FALSE(mover->isVisible());
    EXPECT_TRUE(ends->heard.empty());
    step(7);
    EXPECT_TRUE(ends->heard.empty());
    step(1);
    EXPECT_EQ(ends->heard, std::vector<Ends::End>({{"idle", 25}}));

    // By name, with no tween.
    manager->playSequenceNamed("open");
    step(1);
    EXPECT_FLOAT_EQ(mover->getRotation(), 350);
    EXPECT_STREQ(manager->runningSequence()->name(), "open");
}

// Replays "idle" once from its own end call, as a looping panel does.
class Replayer : public Ends {
public:
    void sequenceDidComplete(const char* name) override
    {
        Ends::sequenceDidComplete(name);
        if (replays++ == 0)
            manager->playSequenceNamed(name);
        stillRunning.push_back(manager->runningSequence() != nullptr);
    }
    CCBAnimationManager* manager = nullptr;
    int replays = 0;
    std::vector<bool> stillRunning;
};

TEST_F(TimelineTest, ASequencePlayedFromTheEndCallKeepsRunningAndEndsAgain)
{
    CCNode* root = show(kTimelineScreen);
    ASSERT_NE(root, nullptr);
    Replayer* replayer = new Replayer();
    replayer->frameCount = &frames;
    replayer->manager = manager;
    manager->attachDelegate(replayer);
    replayer->release();

    manager->playSequenceNamed("idle");
    step(9);
    EXPECT_EQ(replayer->heard, std::vector<Ends::End>({{"idle", 9}}));
    // The replay is the running sequence, not cleared behind the delegate's back.
    EXPECT_EQ(replayer->stillRunning, std::vector<bool>({true}));
    ASSERT_NE(manager->runningSequence(), nullptr);
    EXPECT_STREQ(manager->runningSequence()->name(), "idle");
    step(9);
    EXPECT_EQ(replayer->heard, std::vector<Ends::End>({{"idle", 9}, {"idle", 18}}));
    EXPECT_EQ(manager->runningSequence(), nullptr);
    step(16);
    EXPECT_EQ(replayer->heard.size(), 2u);
}

TEST_F(TimelineTest, EveryEasingTypeShapesTheMove)
{
    struct Case {
        int type;
        float option;
        CCActionInterval* (*ease)(CCActionInterval* move, float option);
    };
    using A = CCActionInterval*;
    const Case cases[] = {
        {0, 0, [](A move, float) { return move; }},
        {1, 0, [](A move, float) { return move; }},
        {2, 2, [](A move, float o) -> A { return CCEaseIn::create(move, o); }},
        {3, 3, [](A move, float o) -> A { return CCEaseOut::create(move, o); }},
        {4, 2, [](A move, float o) -> A { return CCEaseInOut::create(move, o); }},
        {5, 0.3f, [](A move, float o) -> A { return CCEaseElasticIn::create(move, o); }},
        {6, 0.45f, [](A move, float o) -> A { return CCEaseElasticOut::create(move, o); }},
        {7, 0.3f, [](A move, float o) -> A { return CCEaseElasticInOut::create(move, o); }},
        {8, 0, [](A move, float) -> A { return CCEaseBounceIn::create(move); }},
        {9, 0, [](A move, float) -> A { return CCEaseBounceOut::create(move); }},
        {10, 0, [](A move, float) -> A { return CCEaseBounceInOut::create(move); }},
        {11, 0, [](A move, float) -> A { return CCEaseBackIn::create(move); }},
        {12, 0, [](A move, float) -> A { return CCEaseBackOut::create(move); }},
        {13, 0, [](A move, float) -> A { return CCEaseBackInOut::create(move); }},
        {14, 0, [](A move, float) { return move; }},
    };
    std::string nodes;
    for (const Case& c : cases) {
        nodes += std::string(nodes.empty() ? "" : ",") +
            R"({"class": "CCNode", "timelines": [{"sequence": 0, "properties": [
              {"name": "position", "type": "Position", "keyframes": [
                {"time": 0, "easing": )" +
            std::to_string(c.type) + R"(, "option": )" + std::to_string(c.option) +
            R"(, "value": [0, 0]}, {"time": 1, "value": [100, 0]}]}]}]})";
    }
    CCNode* root = show(R"({"sequences": [{"name": "ease", "duration": 1}], "autoPlay": 0,
        "root": {"class": "CCNode", "children": [)" +
        nodes + "]}}");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(logLines(), std::vector<std::string> {"CCBReader: Unkown easing type 14"});

    std::vector<CCNode*> references;
    std::vector<CCActionInterval*> eases;
    for (const Case& c : cases) {
        CCNode* reference = CCNode::create();
        CCActionInterval* ease = c.ease(CCMoveTo::create(1, CCPoint(100, 0)), c.option);
        ease->startWithTarget(reference);
        // Frames drain the autorelease pool.
        reference->retain();
        ease->retain();
        references.push_back(reference);
        eases.push_back(ease);
    }
    for (int frame = 2; frame <= 16; frame += 2) {
        step(2);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE("easing " + std::to_string(cases[i].type) + " at frame " + std::to_string(frame));
            eases[i]->update(frame / 16.0f);
            EXPECT_NEAR(timelineChild(root, i)->getPosition().x, references[i]->getPosition().x, 1e-3);
        }
        // The curves do differ: half-way, ease-in lags behind linear and back-in is still behind the start.
        if (frame == 8) {
            EXPECT_LT(timelineChild(root, 2)->getPosition().x, 49);
            EXPECT_LT(timelineChild(root, 11)->getPosition().x, 0);
        }
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(timelineChild(root, i)->getPosition().x, 100, 1e-3) << cases[i].type;
        references[i]->release();
        eases[i]->release();
    }
}

TEST_F(TimelineTest, KeyframeActionsByProperty)
{
    CCNode* root = show(kTimelineScreen);
    ASSERT_NE(root, nullptr);
    CCSprite* mover = spriteChild(root, 0);
    ASSERT_NE(mover, nullptr);
    logLines().clear();

    // The rotation action takes the angle as it is, without bringing it into one turn.
    CCBRotateTo* rotate = CCBRotateTo::create(1, -270);
    CCNode* node = CCNode::create();
    node->setRotation(720);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 225);
    CCBRotateTo* copy = static_cast<CCBRotateTo*>(rotate->copy());
    EXPECT_FLOAT_EQ(copy->getDuration(), 1);
    EXPECT_FLOAT_EQ(copy->destinationAngle(), -270);
    copy->release();

    // A frame change shows its frame on a sprite and leaves other nodes alone.
    CCSpriteFrame* frameB = CCSpriteFrame::createWithTexture(texture("b.png"), CCRect(0, 0, 16, 16));
    CCBSetSpriteFrame* set = CCBSetSpriteFrame::create(frameB);
    CCBSetSpriteFrame* setCopy = static_cast<CCBSetSpriteFrame*>(set->copy());
    EXPECT_EQ(setCopy->spriteFrame(), frameB);
    setCopy->startWithTarget(mover);
    setCopy->update(1);
    EXPECT_EQ(mover->getTexture(), texture("b.png"));
    setCopy->startWithTarget(node);
    setCopy->update(1);
    setCopy->release();

    // Names without an action log and make none; instant values of names
    // that cannot be set log.
    EXPECT_EQ(manager->actionForKeyframes(nullptr, CCBKeyframe::create(), "skew", mover), nullptr);
    manager->applyPropertyValue("tag", mover, CCBValue::create(3), 0);
    EXPECT_EQ(logLines(),
        std::vector<std::string>({"CCBReader: Failed to create animation for property: skew",
            "unsupported property name is tag"}));
    EXPECT_EQ(mover->getTag(), kCCNodeTagInvalid);
    EXPECT_EQ(CCBAnimationManager::wrapWithEasing(nullptr, 2, 1), nullptr);
}

}  // namespace
