#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
namespace extension {
class CCBAnimationManager;
}
}  // namespace engine

// What the equipment and research feature offers the other features.
class EquipmentLink : public FeatureLink {
public:
    // Tells the speed-up panel `panel` ("menu_accelerate.ccbi", just loaded)
    // which building's upgrade it shortens: the module of the building's
    // requests ("barrack", "house", "templechurch", ...). False when `panel`
    // is no speed-up panel.
    virtual bool setAccelerateBuildingKey(engine::CCNode* panel, const std::string& key)
    {
        (void)panel;
        (void)key;
        return notAvailable("equipment", "setAccelerateBuildingKey");
    }
    // Tells the research panel `panel` ("menu_tech.ccbi", just loaded) which
    // building it serves: 1 the laboratory, 2 the temple, 3 the church. Set
    // before the panel enters the scene. False when `panel` is no research
    // panel.
    virtual bool setTechBuildingType(engine::CCNode* panel, int type)
    {
        (void)panel;
        (void)type;
        return notAvailable("equipment", "setTechBuildingType");
    }
    // Hands the crest composing panel `panel` ("menu_familymark_compose.ccbi",
    // just loaded) the timelines of its file, which it keeps and follows.
    // False when `panel` is no composing panel.
    virtual bool setFamilyMarkComposeAnimationManager(
        engine::CCNode* panel, engine::extension::CCBAnimationManager* manager)
    {
        (void)panel;
        (void)manager;
        return notAvailable("equipment", "setFamilyMarkComposeAnimationManager");
    }
    // Tells the forging panel ("menu_produce.ccbi", just loaded) which of
    // the player's items it works on. False when `panel` is no forging panel.
    virtual bool setProduceItem(engine::CCNode* panel, const std::string& uuid)
    {
        (void)panel;
        (void)uuid;
        return notAvailable("equipment", "setProduceItem");
    }
};

using EquipmentLinks = LinkSlot<EquipmentLink>;
