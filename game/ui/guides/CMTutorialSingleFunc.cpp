/*
 * Runs a feature's introduction: a key picks the first page of a chapter, and paging moves the
 * page id up or down by one. Entering the scene sends the seen mark to the server and shows the
 * first page, so the feature key must be set before that. Each page change goes through showPage,
 * which stores the id first because the test for a next page reads it. The jump handlers share
 * jumpTo, which swaps the introduction for another panel on the same parent.
 */
#include "game/ui/guides/CMTutorialSingleFunc.h"

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Ties a feature key to the page its chapter starts on; later pages follow by adding one.
struct Chapter {
    const char* key;
    int firstPage;
};

// The last three digits count pages within a chapter. Ordinary chapters start at 1, the defeat
// page at 0, and the backward paging test relies on both.
const Chapter kChapters[] = {
    {"blacksmith", 2003001},
    {"templechurch", 2005001},
    {"lab", 2002001},
    {"dojo", 2004001},
    {"bagreward", 2007001},
    {"arena", 2006001},
    {"samurilist", 3001001},
    {"friendlist", 3003001},
    {"achievement", 3002001},
    {"defeated", CMTutorialSingleFunc::kDefeatPage},
};

constexpr int kAlertTag = 1;
constexpr int kLaboratoryType = 1;

std::string pageText(int id)
{
    // Page 2003001 reads the string "tutorail_2003001". An empty result marks the end of a
    // chapter, see hasNextPage.
    return getLocalizedString("tutorail_" + std::to_string(id));
}

void setEnabled(CCMenuItem* item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

// A jump of the defeat page stays disabled while its building is not built.
void enableJumpIfBuilt(CCNode* page, int tag, const char* building)
{
    // The same tag is used twice: first for the holder on the page, then for the menu item inside
    // that holder.
    CCNode* holder = page->getChildByTag(tag);
    CCMenuItem* jump = holder ? dynamic_cast<CCMenuItem*>(holder->getChildByTag(tag)) : nullptr;
    const JsonValue& city =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["city"];
    // A building missing from the city data and one at level 0 both count as not built. A built
    // one leaves the button as the layout set it.
    if (jump && (!city.hasMember(building) || city[building]["lv"].intOrZero() == 0))
        jump->setEnabled(false);
}

}  // namespace

PANEL_BINDINGS(CMTutorialSingleFunc, PanelBinding, PANEL_MEMBER(CMTutorialSingleFunc, m_pVList),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pTitle), PANEL_MEMBER(CMTutorialSingleFunc, m_pContentPanel),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pMenuItemPrevious),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pMenuItemNext),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pMenuItemCloseForm),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pLabelDesc),
    PANEL_MEMBER(CMTutorialSingleFunc, m_pSpriteIllustration),
    PANEL_MENU(CMTutorialSingleFunc, "onDoNothing", onDoNothing),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonNext", onButtonNext),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonPrevious", onButtonPrevious),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonUpgradeSoldier", onButtonUpgradeSoldier),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonUpgradeArms", onButtonUpgradeArms),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonSamuriSysthesis", onButtonSamuriSysthesis),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonSamuriLottery", onButtonSamuriLottery),
    PANEL_MENU(CMTutorialSingleFunc, "onButtonReaserchTech", onButtonReaserchTech))

CMTutorialSingleFunc* CMTutorialSingleFunc::create()
{
    return createPanelWithoutInit<CMTutorialSingleFunc>();
}

int CMTutorialSingleFunc::firstPageOf(const std::string& key)
{
    // Keys are compared by content and must match exactly: "lab" gives 2002001, while an unknown
    // key falls through to 0, which onSceneEnter takes as no page to show.
    for (const Chapter& chapter : kChapters) {
        if (key == chapter.key)
            return chapter.firstPage;
    }
    return 0;
}

void CMTutorialSingleFunc::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pVList)
        m_pVList->setKnobImage(nullptr);
}

void CMTutorialSingleFunc::onSceneEnter()
{
    CCNode::onSceneEnter();
    const JsonValue name("tutorial.save_progress");
    JsonValue seen;
    // The feature key itself is the member name, so "dojo" sends an object with dojo set to 1.
    seen[m_sFeatureKey] = 1;
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMTutorialSingleFunc::onSaveProgressResponse), &name, &seen, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
    const int first = firstPageOf(m_sFeatureKey);
    if (first != 0)
        showPage(first);
}

void CMTutorialSingleFunc::onSceneExit()
{
    CCNode::onSceneExit();
    // The children go first, so that their pictures are no longer in use when the unused ones are
    // dropped.
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
}

void CMTutorialSingleFunc::showPage(int id)
{
    // Must be set before hasNextPage is called below, which looks at the page after this one.
    m_nPageId = id;
    if (m_pLabelDesc)
        m_pLabelDesc->setString(pageText(id).c_str());
    // Both frames are cleared, since the previous page may sit in either; otherwise two pictures
    // could overlap.
    if (m_pVList)
        m_pVList->removeChildByTag(kPageTag, true);
    // The defeat page sits in its own frame; a page shown after it must not
    // leave it there.
    if (m_pContentPanel)
        m_pContentPanel->removeChildByTag(kPageTag, true);

    // Only the defeat page sets a title; other pages leave it as it is.
    if (id == kDefeatPage && m_pTitle)
        m_pTitle->setString(getLocalizedString("str_lb_death_info").c_str());

    const std::string file = "tutorial_item" + std::to_string(id) + ".ccbi";
    // The introduction is passed as the owner, so the buttons inside the page reach the jump
    // handlers bound above.
    CCNode* page = loadCCBPanel(file.c_str(), this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!page) {
        // The texts still lead through the chapter without the picture.
        CCConsoleLog("%s cannot be shown: the page goes on without its picture", file.c_str());
    } else if (id == kDefeatPage) {
        enableJumpIfBuilt(page, kBlacksmithJumpTag, "blacksmith");
        enableJumpIfBuilt(page, kLabJumpTag, "lab");
        if (m_pContentPanel)
            m_pContentPanel->addChild(page, getZOrder() + 1, kPageTag);
    } else if (m_pVList) {
        m_pVList->addChild(page, getZOrder() + 1, kPageTag);
    }

    const bool next = hasNextPage();
    // Closing is enabled only on the last page, so exactly one of close and next is enabled at a
    // time.
    setEnabled(m_pMenuItemCloseForm, !next);
    setEnabled(m_pMenuItemNext, next);
    // 2003002 leaves 2 and can go back; 2003001 leaves 1 and 5001000 leaves 0, so both are first
    // pages.
    setEnabled(m_pMenuItemPrevious, id % 1000 > 1);
}

bool CMTutorialSingleFunc::hasNextPage() const
{
    return !pageText(m_nPageId + 1).empty();
}

void CMTutorialSingleFunc::onDoNothing(CCObject*)
{ }

void CMTutorialSingleFunc::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMTutorialSingleFunc::onButtonNext(CCObject*)
{
    playClickSound();
    if (hasNextPage())
        showPage(m_nPageId + 1);
}

void CMTutorialSingleFunc::onButtonPrevious(CCObject*)
{
    playClickSound();
    if (m_nPageId % 1000 > 1)
        showPage(m_nPageId - 1);
}

void CMTutorialSingleFunc::onButtonUpgradeSoldier(CCObject*)
{
    playClickSound();
    jumpTo("menu_samuri_list.ccbi", "MSamuriList");
}

void CMTutorialSingleFunc::onButtonUpgradeArms(CCObject*)
{
    playClickSound();
    jumpTo("menu_produce.ccbi", "MProduce");
}

void CMTutorialSingleFunc::onButtonSamuriSysthesis(CCObject*)
{
    playClickSound();
    jumpTo("menu_samuri_list.ccbi", "MSamuriList");
}

void CMTutorialSingleFunc::onButtonSamuriLottery(CCObject*)
{
    playClickSound();
    jumpTo("menu_store.ccbi", "CMStore");
}

void CMTutorialSingleFunc::onButtonReaserchTech(CCObject*)
{
    playClickSound();
    jumpTo("menu_tech.ccbi", "MTempleTech", kLaboratoryType);
}

void CMTutorialSingleFunc::jumpTo(const char* file, const char* className, int techType)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loader for the root class has to be registered before the file that uses it is read.
    registerPanelLoader(library, className);
    CCNode* panel = loadCCBPanel(file, this, library, nullptr);
    if (!panel) {
        CCConsoleLog("%s cannot be shown: the introduction stays", file);
        return;
    }
    centerPanel(panel);
    // Set before addChild, because the panel needs its building type before it enters the scene.
    if (techType > 0)
        EquipmentLinks::get().setTechBuildingType(panel, techType);
    parent->addChild(panel, kJumpTag, kJumpTag);
    // Comes last, after the new panel is in place: removal may release this object, so no member
    // may be touched afterwards.
    removeFromParentAndCleanup(true);
}

void CMTutorialSingleFunc::onSaveProgressResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        JsonValue seen;
        // What was seen is taken from the reply's request, not from the panel's own key, and
        // merged under "tutorial" in the player's data.
        seen["tutorial"] = reply["request"][1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, seen);
        step.mergeBaseData();
        removeLoadingOverlay(this);
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag);
        removeLoadingOverlay(this);
    }
    // Runs after success and failure alike.
    step.takeNews();
}
