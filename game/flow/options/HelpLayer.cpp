/*
 * Pages through help texts and pictures that are found by number alone. A page id leads to a
 * string table entry and a layout file, and a page exists when its text is not empty. showPage
 * sets the current id and refreshes the view, while nextPageId and previousPageId work out the
 * neighbours from that id, both for the buttons' presses and for their enabled state. The string
 * table has to be loaded before the first page is shown.
 */
#include "game/flow/options/HelpLayer.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/FormFields.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

// The order of this list is the reading order, not the numeric one. Each entry must be a chapter's
// first page, ending in 001, or chapterIndex will not find it.
const int helpChapterFirstPages[] = {
    2003001, 2005001, 2002001, 2004001, 2007001, 2006001, 3001001, 3003001, 3002001, 4001001};
const std::size_t kHelpChapterCount = sizeof(helpChapterFirstPages) / sizeof(helpChapterFirstPages[0]);

namespace {

std::string pageText(int id)
{
    return getLocalizedString("tutorail_" + std::to_string(id));
}

bool pageExists(int id)
{
    return !pageText(id).empty();
}

// Swaps the last three digits for 001: 2003004 - 4 + 1 gives 2003001.
int chapterFirstPage(int id)
{
    return id - id % 1000 + 1;
}

// The chapter's index in the help order, or -1.
int chapterIndex(int id)
{
    const int first = chapterFirstPage(id);
    for (std::size_t i = 0; i < kHelpChapterCount; ++i)
        if (helpChapterFirstPages[i] == first)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

HelpLayer* HelpLayer::create()
{
    return createPanelWithoutInit<HelpLayer>();
}

PANEL_BINDINGS(HelpLayer, PanelBinding, PANEL_MEMBER(HelpLayer, m_pVList),
    PANEL_MEMBER(HelpLayer, m_pMenuItemPrevious), PANEL_MEMBER(HelpLayer, m_pMenuItemNext),
    PANEL_MEMBER(HelpLayer, m_pMenuItemCloseForm), PANEL_MEMBER(HelpLayer, m_pLabelDesc),
    PANEL_MEMBER(HelpLayer, m_pSpriteIllustration), PANEL_MENU(HelpLayer, "onDoNothing", onDoNothing),
    PANEL_MENU(HelpLayer, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(HelpLayer, "onButtonNext", onButtonNext),
    PANEL_MENU(HelpLayer, "onButtonPrevious", onButtonPrevious))

void HelpLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The list only frames and clips the page's picture.
    formfields::holdListStill(m_pVList);
}

void HelpLayer::onSceneEnter()
{
    CCNode::onSceneEnter();
    // The page texts as the string table has them now.
    DatModule::sharedDatModule()->loadStringTable();
    showPage(kFirstPageId);
}

void HelpLayer::onSceneExit()
{
    CCNode::onSceneExit();
    // The children go first, because a picture still held by a page would not count as unused in
    // the next step.
    removeAllChildrenWithCleanup(true);
    // The page pictures are large and seen once: let them go with the panel.
    dropUnusedPictures();
}

void HelpLayer::onDoNothing(CCObject*)
{ }

void HelpLayer::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void HelpLayer::onButtonNext(CCObject*)
{
    playClickSound();
    const int next = nextPageId();
    if (next != -1)
        showPage(next);
}

void HelpLayer::onButtonPrevious(CCObject*)
{
    playClickSound();
    const int previous = previousPageId();
    if (previous != -1)
        showPage(previous);
}

void HelpLayer::showPage(int id)
{
    // Set before anything else, since the neighbour lookups at the end of this method read it.
    m_nPageId = id;
    if (m_pLabelDesc)
        m_pLabelDesc->setString(pageText(id).c_str());
    if (m_pVList) {
        // Removing the old picture by its tag keeps a single page in the list, and also clears it
        // when the new page has no picture.
        m_pVList->removeChildByTag(kPageTag, true);
        const std::string file = "tutorial_item" + std::to_string(id) + ".ccbi";
        // A page without its picture still shows its text.
        if (CCNode* page =
                loadCCBPanel(file.c_str(), this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr))
            m_pVList->addChild(page, getZOrder() + 1, kPageTag);
    }
    if (m_pMenuItemNext)
        m_pMenuItemNext->setEnabled(nextPageId() != -1);
    if (m_pMenuItemPrevious)
        m_pMenuItemPrevious->setEnabled(previousPageId() != -1);
}

int HelpLayer::nextPageId() const
{
    const int page = m_nPageId;
    // Pages in a chapter are numbered without gaps, so the first missing number ends it. If
    // 2003005 is the last page of its chapter, the next is 2005001; after the last chapter, or
    // from an id in no chapter, the result is -1.
    if (pageExists(page + 1))
        return page + 1;
    const int index = chapterIndex(page);
    if (index < 0 || index + 1 >= static_cast<int>(kHelpChapterCount))
        return -1;
    return helpChapterFirstPages[index + 1];
}

int HelpLayer::previousPageId() const
{
    const int page = m_nPageId;
    if (pageExists(page - 1))
        return page - 1;
    const int index = chapterIndex(page);
    if (index == 0)
        return -1;
    // Going back enters the previous chapter at its end: from 2005001 the search starts at 2003001
    // and climbs while the next number has a text. An id in no listed chapter has index -1 and
    // goes to the end of the last chapter.
    int last = index > 0 ? helpChapterFirstPages[index - 1] : helpChapterFirstPages[kHelpChapterCount - 1];
    while (pageExists(last + 1))
        ++last;
    return last;
}
