/*
 * Lets code that holds only engine nodes drive the samurai panels. One object implements the
 * SamuraiLink interface: each method casts the node it is given to a concrete panel class and,
 * when that matches, sets a field or calls a method on it. The returned bool says whether the cast
 * matched, so a null node or one of another class is left alone and gives false.
 * registerSamuraiNavigation installs that object and provides the panel loaders by class name, so
 * it has to run before other code relies on either.
 */
#include "game/samurai/SamuraiNavigation.h"

#include "game/samurai/book/CMIllustration.h"
#include "game/samurai/book/MIllustrationInfo.h"
#include "game/samurai/lineup/MHqFormation.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/raising/MSEvolution.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/roster/MSamuriUserInfo.h"
#include "game/samurai/stations/MStation.h"
#include "game/samurai/stations/MStationDojo.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// Has no fields of its own, so one instance can serve every caller. The casts need the complete
// panel classes, which is why their headers are included here while users of SamuraiLink can do
// without them.
class SamuraiLinkImpl : public SamuraiLink {
public:
    bool setFormationTutorialMode(engine::CCNode* formation, bool on) override
    {
        MHqFormation* lineup = dynamic_cast<MHqFormation*>(formation);
        if (lineup)
            lineup->setTutorialMode(on);
        return lineup != nullptr;
    }
    // Can only switch guides on: each case sets a flag to true and nothing here sets one back to
    // false.
    bool setSamuraiListTutorialMode(engine::CCNode* list, SamuraiListTutorial part) override
    {
        MSamuriList* samurai = dynamic_cast<MSamuriList*>(list);
        if (!samurai)
            return false;
        // There is no default case, so a value outside these three changes nothing and the method
        // still returns true. Samurai and Samuri differ by one letter but set different flags, the
        // equip guide and the troop guide.
        switch (part) {
        case SamuraiListTutorial::Samurai:
            samurai->m_bGuideEquip = true;
            break;
        case SamuraiListTutorial::Samuri:
            samurai->m_bGuideTroop = true;
            break;
        case SamuraiListTutorial::Merge:
            samurai->m_bGuideMerge = true;
            break;
        }
        return true;
    }
    // Call this before the card enters the scene, because MIllustrationInfo::onSceneEnter reads
    // both flags to decide on its overlay. The close button reads them again. Both are written on
    // each call, so passing false clears an earlier true.
    bool setSamuraiCardStoreTutorial(engine::CCNode* card, bool tutorial, bool shadow) override
    {
        MIllustrationInfo* info = dynamic_cast<MIllustrationInfo*>(card);
        if (!info)
            return false;
        info->m_bStoreTutorial = tutorial;
        info->m_bStoreTutorialShadow = shadow;
        return true;
    }
    // True means only that the node is a card. An id without a table row still gives true, with
    // the card's texts left empty.
    bool showSamuraiCard(engine::CCNode* card, const std::string& id) override
    {
        MIllustrationInfo* info = dynamic_cast<MIllustrationInfo*>(card);
        if (info)
            info->showSamurai(id);
        return info != nullptr;
    }
    bool setStationBuildingType(engine::CCNode* panel, const std::string& type) override
    {
        MStation* station = dynamic_cast<MStation*>(panel);
        if (station)
            station->setBuildingType(type);
        return station != nullptr;
    }
    bool setUserInfoSamuraiData(engine::CCNode* panel, const JsonBox::JsonValue& samurai) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->setSamuraiData(samurai);
        return info != nullptr;
    }
    bool setUserInfoItemData(engine::CCNode* panel, const JsonBox::JsonValue& items) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->setItemData(items);
        return info != nullptr;
    }
    bool setUserInfoFamilyData(engine::CCNode* panel, const JsonBox::JsonValue& family) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->setFamilyData(family);
        return info != nullptr;
    }
    bool setUserInfoCorpData(engine::CCNode* panel, const JsonBox::JsonValue& corp) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->setCorpData(corp);
        return info != nullptr;
    }
    bool showUserInfoSamurai(engine::CCNode* panel, const std::string& key) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->showSamurai(key);
        return info != nullptr;
    }
    bool setUserInfoParentForm(engine::CCNode* panel, engine::CCNode* form) override
    {
        MSamuriUserInfo* info = dynamic_cast<MSamuriUserInfo*>(panel);
        if (info)
            info->setParentForm(form);
        return info != nullptr;
    }
    // The book reads the filter in onSceneEnter to choose its opening page, so it has to be set
    // before the book enters the scene. An empty object counts as no filter: the book then opens
    // as usual and does not bring the store back.
    bool setIllustrationFilter(engine::CCNode* book, const JsonBox::JsonValue& filter) override
    {
        CMIllustration* illustration = dynamic_cast<CMIllustration*>(book);
        if (illustration)
            illustration->setSamuraiFilter(filter);
        return illustration != nullptr;
    }
    // Read only when the book closes and reopens the store, so unlike the filter it can still be
    // set while the book is on screen.
    bool setIllustrationFocus(engine::CCNode* book, const std::string& baseId) override
    {
        CMIllustration* illustration = dynamic_cast<CMIllustration*>(book);
        if (illustration)
            illustration->setFocusSamurai(baseId);
        return illustration != nullptr;
    }
    bool setIllustrationStoreDraw(engine::CCNode* book, int slotId) override
    {
        CMIllustration* illustration = dynamic_cast<CMIllustration*>(book);
        if (illustration)
            illustration->setStoreDraw(slotId);
        return illustration != nullptr;
    }
    bool setSacrificeFromStore(engine::CCNode* panel, bool fromStore) override
    {
        MSacrifice* sacrifice = dynamic_cast<MSacrifice*>(panel);
        if (sacrifice)
            sacrifice->m_bOpenedFromStore = fromStore;
        return sacrifice != nullptr;
    }
    bool refreshSamuraiList(engine::CCNode* panel) override
    {
        MSamuriList* samurai = dynamic_cast<MSamuriList*>(panel);
        if (samurai)
            samurai->refreshList();
        return samurai != nullptr;
    }
};

}  // namespace

void registerSamuraiNavigation()
{
    // The link is installed by address, so it must outlive this call; a local without static would
    // leave a dangling pointer. Calling the function again installs the same object.
    static SamuraiLinkImpl link;
    SamuraiLinks::install(&link);
    // Panels are asked for by exactly these strings: CMIllustration, for example, registers
    // "MIllustrationInfo" before it loads a card. The text and the loader type on a line have to
    // stay in step.
    providePanelLoader<MHqFormationLoader>("MHqFormation");
    providePanelLoader<MSamuriExpCardLoader>("MSamuriExpCard");
    providePanelLoader<MSamuriListLoader>("MSamuriList");
    providePanelLoader<MSamuriInfoLoader>("MSamuriInfo");
    providePanelLoader<MMergeLoader>("MMerge");
    providePanelLoader<MSEvolutionLoader>("MSEvolution");
    providePanelLoader<MIllustrationInfoLoader>("MIllustrationInfo");
    providePanelLoader<MVassalListLoader>("MVassalList");
    providePanelLoader<MVassalLoader>("MVassal");
    providePanelLoader<MStationLoader>("MStation");
    providePanelLoader<MStationDojoLoader>("MStationDojo");
    providePanelLoader<MSamuriUserInfoLoader>("MSamuriUserInfo");
    providePanelLoader<MSacrificeLoader>("MSacrifice");
    providePanelLoader<MSamuriAdvancedLoader>("MSamuriAdvanced");
    providePanelLoader<CMIllustrationLoader>("CMIllustration");
}
