/*
 * Plays the queued server messages one call at a time: the board's own visibility tells whether
 * one is still showing, and the shared DatModule holds the queue.
 */
#include "game/arena/shared/ArenaBroadcastBoard.h"

#include <utility>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"

using namespace engine;
using JsonBox::JsonValue;

void showNextBroadcast(CCNode* board)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonBox::JsonArray& queue = data->_broadcastList.arrayOrEmpty();
    if (!board || board->isVisible() || queue.empty())
        return;
    JsonValue content = queue.front()["content"];
    CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(board->getChildByTag(0));
    CCNode* frame = board->getChildByTag(1);
    if (text && frame) {
        text->setString(data->formatBroadcastText(content).c_str());
        if (text->getContentSize().width < frame->getContentSize().width) {
            board->setVisible(true);
            CCArray* children = board->getChildren();
            // The fades run on each child and last 6 s together, while the board stays visible for
            // 7 s, so a blank second separates two messages.
            for (unsigned int i = 0; children && i < children->count(); ++i) {
                CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
                child->runAction(CCSequence::create(
                    CCFadeIn::create(0.5f), CCDelayTime::create(5.0f), CCFadeOut::create(0.5f), nullptr));
            }
            board->runAction(CCSequence::createWithTwoActions(CCDelayTime::create(7.0f), CCHide::create()));
        }
    }
    // The tail is copied out before the assignment because queue refers to the list being
    // replaced. A message is dropped here too when the text or frame node is missing.
    JsonBox::JsonArray rest(queue.begin() + 1, queue.end());
    data->_broadcastList = JsonValue(std::move(rest));
}
