#include "game/ui/panels/NUIHud.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/text/CCLabelTTF.h"

using namespace engine;

namespace {

// Shown for four seconds, then faded out over one.
CCAction* noticeLife()
{
    return CCSequence::createWithTwoActions(CCDelayTime::create(4.0f), CCFadeOut::create(1.0f));
}

}  // namespace

void NUIHud::showMessage(const std::string& text)
{
    const CCSize hudSize = getContentSize();
    CCNode* stack = getChildByTag(kMessageStackTag);
    if (!stack) {
        stack = CCNode::create();
        stack->setPosition(CCPoint(hudSize.width * 0.5f, hudSize.height * 0.5f));
        stack->setAnchorPoint(CCPoint(0.0f, 0.0f));
        addChild(stack, kMessageStackZOrder, kMessageStackTag);
    }

    // A column whose newest notice has faded out entirely starts afresh.
    if (stack->getChildrenCount() > 0) {
        CCRGBAProtocol* newest = dynamic_cast<CCRGBAProtocol*>(stack->getChildren()->lastObject());
        if (newest && newest->getOpacity() == 0)
            stack->removeAllChildrenWithCleanup(true);
    }
    if (stack->getChildrenCount() > 100)
        stack->removeAllChildrenWithCleanup(true);

    const float count = static_cast<float>(stack->getChildrenCount());
    CCLabelTTF* shadow = CCLabelTTF::create(text.c_str(), "", 24.0f);
    if (!shadow)
        return;
    const CCSize label = shadow->getContentSize();
    shadow->setPosition(CCPoint(-0.5f * label.width, -0.5f * label.height - count * label.height));
    shadow->setAnchorPoint(CCPoint(0.0f, 0.0f));
    shadow->setColor(ccc3(0, 0, 0));
    shadow->runAction(noticeLife());

    CCLabelTTF* face = CCLabelTTF::create(text.c_str(), "", 24.0f);
    if (face) {
        face->setPosition(CCPoint(-1.0f, 1.0f));
        face->setAnchorPoint(CCPoint(0.0f, 0.0f));
        face->setColor(ccc3(0, 255, 0));
        face->runAction(noticeLife());
        shadow->addChild(face);
    }

    stack->setPosition(CCPoint(hudSize.width * 0.5f, hudSize.height * 0.5f + label.height * count));
    stack->addChild(shadow);
}

void NUIHud::showRefusal(const std::string& text)
{
    showMessage(text);
    CCNode* stack = getChildByTag(kMessageStackTag);
    CCNode* shadow = stack && stack->getChildrenCount() > 0
        ? dynamic_cast<CCNode*>(stack->getChildren()->lastObject())
        : nullptr;
    CCArray* faces = shadow ? shadow->getChildren() : nullptr;
    if (faces && faces->count() > 0)
        if (auto* face = dynamic_cast<CCLabelTTF*>(faces->objectAtIndex(0)))
            face->setColor(kRefusalColour);
}
