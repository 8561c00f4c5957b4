/*
 * Builds a two-button question box whose message is a text box made in code and hung in a node of
 * the layout. The buttons reach their handlers by name through the binding table, and both
 * handlers end in close, which differs only in the callback it is given. Both callbacks last until
 * the box leaves the scene.
 */
#include "game/ui/dialogs/NUIAlertView.h"

#include <string>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using namespace engine::extension;

namespace {

const char kDefaultInk[] = "##C(38,10,7)##";

}  // namespace

// The name "onButtonCancel" is also what backKeyButton looks up on this class, so changing it here
// alone would leave the back key without a button.
PANEL_BINDINGS(NUIAlertView, PanelBinding, PANEL_MEMBER(NUIAlertView, _textContents),
    PANEL_MEMBER(NUIAlertView, _labelOk), PANEL_MEMBER(NUIAlertView, _labelNo),
    PANEL_MENU(NUIAlertView, "onButtonOk", onButtonOk),
    PANEL_MENU(NUIAlertView, "onButtonCancel", onButtonCancel))

NUIAlertView* NUIAlertView::create()
{
    return createPanelWithLayerInit<NUIAlertView>();
}

NUIAlertView* NUIAlertView::createWithText(
    CCObject* owner, const char* message, const char* okText, const char* cancelText)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    library->registerLoader("NUIAlertView", NUIAlertViewLoader::create());
    CCNode* root = loadCCBPanel("alert_view.ccbi", owner, library, nullptr);
    NUIAlertView* view = dynamic_cast<NUIAlertView*>(root);
    if (!view) {
        if (root)
            CCConsoleLog("alert_view.ccbi: the root is not an NUIAlertView");
        return nullptr;
    }
    view->layOutMessage(message);
    view->setButtonTexts(okText, cancelText);
    return view;
}

void NUIAlertView::layOutMessage(const char* message)
{
    if (!_textContents) {
        CCConsoleLog("NUIAlertView: the layout binds no _textContents; the message is not shown");
        return;
    }
    const CCSize area = _textContents->getContentSize();
    const std::string font = DatModule::sharedDatModule()->getFontName();
    // The box is light paper: a message that names no colour of its own is
    // written in dark ink.
    std::string text = message ? message : "";
    // Only the very start is tested: "Hello" becomes "##C(38,10,7)##Hello", while a text that
    // begins with "##C" is kept as it is. A null message has become an empty string by now and
    // gets the prefix too.
    if (text.compare(0, 3, "##C") != 0)
        text = kDefaultInk + text;
    NUITextBox* box = NUITextBox::create(text.c_str(), font.c_str(), 24.0f, CCSize(area.width, 0.0f));
    if (!box)
        return;
    // The text box hangs its lines down from its origin.
    box->setAnchorPoint(CCPoint(0.5f, 1.0f));
    // In an area of 300 by 120 the box is created 300 wide and placed at height 120, the area's
    // top edge.
    box->setPosition(CCPoint(0.0f, area.height));
    _textContents->addChild(box);
}

void NUIAlertView::setOkCallback(CCObject* target, CCMenuHandler handler)
{
    _ok.set(target, handler);
}

void NUIAlertView::setCancelCallback(CCObject* target, CCMenuHandler handler)
{
    _cancel.set(target, handler);
}

void NUIAlertView::onSceneEnter()
{
    ModalGuard::guard(this, true);
    CCLayer::onSceneEnter();
}

void NUIAlertView::onSceneExit()
{
    _ok.reset();
    _cancel.reset();
    CCLayer::onSceneExit();
}

void NUIAlertView::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

// Does nothing: the message is laid out once, by createWithText.
void NUIAlertView::setText(const char*)
{ }

void NUIAlertView::setButtonTexts(const char* okText, const char* cancelText)
{
    // A null text leaves the label as the layout made it.
    if (_labelOk && okText)
        _labelOk->setString(okText);
    if (_labelNo && cancelText)
        _labelNo->setString(cancelText);
}

// The callback is a reference to a member of this view, so the view must outlive the call. It also
// has to run before the removal, since onSceneExit resets both targets.
void NUIAlertView::close(const AlertTarget& callback)
{
    // The parent may hold the last reference.
    retain();
    callback.call(this);
    removeFromParentAndCleanup(true);
    release();
}

void NUIAlertView::onButtonOk(CCObject*)
{
    playClickSound();
    close(_ok);
}

void NUIAlertView::onButtonCancel(CCObject*)
{
    close(_cancel);
}
