// Every layout file the game's content makes, read with the game's own panel
// classes in the reader's strict mode: a member, a menu selector or a
// control selector that a file names and its class does not bind is a
// fault, reported as "file, name, class". The classes come from every
// feature's registration function, as the game installs them at start.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/CCObject.h"
#include "engine/layout/CCBBindingObserver.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCLayer.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/RegisterLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/ingame/OptionsNavigation.h"
#include "game/flow/options/TitleOptions.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/panel_kit.h"
#include "support/stand_in_panels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// Root classes of layouts whose panels later features build; until then
// each reads as a plain layer that binds nothing, so a description of one
// must name no member and no selector. A class on this list that a
// registration function provides is built: the test asks to take it off.
constexpr const char* kNotBuiltYet[] = {"MAccelerate", "MStation", "MHqChooseTech", "MFamilyMarkList",
    "MFamilyMarkCompose", "MHorseList", "MProduce", "MProduceEvolution", "MTempleTech", "Announcement",
    "MMail", "CMAchievement", "CMDailyFlipCards", "CMFeedbackReward", "MRewards", "CMIllustration",
    "MSamuriList", "MStationDojo", "CMBag", "CMBagReward", "CMFirstPurchase", "CMStore", "MFriendInfo",
    "CMFriendList", "CMLeaderboard", "CMMessage"};

// Layouts that bind to their owner, by the layout of the panel that reads
// them for itself (as "<feature>/<name>" below content/layouts).
const std::map<std::string, std::string> kOwnerLayouts = {
    {"samurai/menu_form_formation_item", "samurai/menu_form"},
    {"samurai/menu_form_role_item", "samurai/menu_form"},
    {"ui/tutorial_item5001000", "flow/tutorial_single_func"},
};

std::string className(const CCObject* object)
{
    if (!object)
        return "no owner: name the layout of its owner in kOwnerLayouts";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(*object).name();
}

// What the strict reader tells: one line per name, with the description
// the file was made from.
class Disagreements : public CCBBindingObserver {
public:
    void nameNotBound(const CCBUnboundName& unbound) override
    {
        static const char* const kinds[] = {"member", "menu selector", "control selector"};
        std::string file = unbound.file;
        for (const auto& made : sources) {
            if (file.size() >= made.first.size() &&
                file.compare(file.size() - made.first.size(), made.first.size(), made.first) == 0) {
                file = made.second;
                break;
            }
        }
        lines.insert(file + ", " + kinds[unbound.kind] + " " + unbound.name + ", " +
            className(unbound.target) + (unbound.targetType == kCCBTargetTypeOwner ? " (owner)" : ""));
    }
    // The end of a layout file's path ("/cm_dojo.ccbi") -> its description.
    std::map<std::string, std::string> sources;
    // A file read twice (an owner's) tells its names once.
    std::set<std::string> lines;
};

struct Layout {
    std::string key;  // "<feature>/<name>"
    std::string description;  // content/layouts/<feature>/<name>.json
    std::string file;  // <name>.ccbi, as the game reads it
    JsonValue json;
};

void collectClasses(const JsonValue& node, std::set<std::string>* classes)
{
    if (node["class"].holdsString())
        classes->insert(node["class"].stringOrEmpty());
    for (const JsonValue& child : node["children"].arrayOrEmpty())
        collectClasses(child, classes);
}

class LayoutAgreementTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        installGameNavigation();
        // The title screen reads its layout with a loader of its own, and
        // provides the login road's panels and its options when it enters.
        providePanelLoader<TitleLayerLoader>("TitleLayer");
        providePanelLoader<LoginLayerLoader>("LoginLayer");
        providePanelLoader<LoginStyleLayerLoader>("LoginStyleLayer");
        providePanelLoader<RegisterLayerLoader>("RegisterLayer");
        providePanelLoader<ServerListLayerLoader>("ServerListLayer");
        providePanelLoader<UpgradeLayerLoader>("UpgradeLayer");
        provideTitleOptionLoaders();
        CCBReader::setDefaultBindingObserver(&told);
    }
    void TearDown() override
    {
        CCBReader::setDefaultBindingObserver(nullptr);
        clearPanelLoaders();
        PanelTest::TearDown();
    }

    // Every description below content/layouts, written as the content build
    // writes it: ccb<suffix>/<path below the feature folder>.ccbi.
    std::vector<Layout> writeAllLayouts()
    {
        std::vector<Layout> layouts;
        const fs::path top = fs::path(VM_SOURCE_DIR) / "content" / "layouts";
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json")
                continue;
            const fs::path relative = fs::relative(entry.path(), top);
            const fs::path belowFeature = fs::relative(entry.path(), top / *relative.begin());
            Layout layout;
            layout.key = relative.parent_path().string() + "/" + relative.stem().string();
            layout.description = "content/layouts/" + relative.string();
            layout.file = belowFeature.parent_path().empty()
                ? belowFeature.stem().string() + ".ccbi"
                : (belowFeature.parent_path() / belowFeature.stem()).string() + ".ccbi";
            const std::string text = description(layout.description);
            layout.json = JsonValue::parseString(text);
            writePanel(layout.file, text);
            told.sources["/" + layout.file] = layout.description;
            layouts.push_back(layout);
        }
        std::sort(
            layouts.begin(), layouts.end(), [](const Layout& a, const Layout& b) { return a.key < b.key; });
        return layouts;
    }

    Disagreements told;
};

TEST_F(LayoutAgreementTest, EveryLayoutBindsOnlyWhatItsClassDeclares)
{
    const std::vector<Layout> layouts = writeAllLayouts();
    ASSERT_FALSE(layouts.empty());

    // The loaders: the standard classes, what the features provide, stand-ins
    // for panels not built yet.
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
    std::set<std::string> classes;
    for (const Layout& layout : layouts)
        collectClasses(layout.json["root"], &classes);
    std::vector<std::string> faults;
    const std::set<std::string> notBuilt(std::begin(kNotBuiltYet), std::end(kNotBuiltYet));
    for (const std::string& name : notBuilt) {
        if (hasPanelLoader(name.c_str()))
            faults.push_back(name + ": a feature provides this class now; take it off kNotBuiltYet");
        if (!classes.count(name))
            faults.push_back(name + ": no layout names this class any more; take it off kNotBuiltYet");
    }
    vmtest::provideStandIns<kNotBuiltYet>();
    std::set<std::string> provided;
    for (const std::string& name : classes) {
        if (library->findLoader(name.c_str()))
            continue;  // a standard class
        if (!registerPanelLoader(library, name.c_str())) {
            faults.push_back(name + ": no feature provides a loader for this class");
            continue;
        }
        if (!notBuilt.count(name))
            provided.insert(name);
    }

    // A layout that binds to its owner is read for a panel of its owner's
    // layout, as that panel reads it.
    size_t read = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.description);
        CCObject* owner = nullptr;
        const auto ownerLayout = kOwnerLayouts.find(layout.key);
        if (ownerLayout != kOwnerLayouts.end()) {
            const auto found = std::find_if(layouts.begin(), layouts.end(),
                [&](const Layout& other) { return other.key == ownerLayout->second; });
            ASSERT_NE(found, layouts.end()) << ownerLayout->second;
            owner = loadCCBPanel(found->file.c_str(), nullptr, library, nullptr);
            ASSERT_NE(owner, nullptr) << allLines();
        }
        CCNode* root = loadCCBPanel(layout.file.c_str(), owner, library, nullptr);
        if (!root) {
            faults.push_back(layout.description + ": cannot be read\n" + allLines());
            continue;
        }
        const std::string declared = layout.json["root"]["class"].stringOrEmpty();
        if (provided.count(declared) && className(root) != declared)
            faults.push_back(
                layout.description + ": the loader of " + declared + " makes a " + className(root));
        ++read;
    }
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string text;
        for (const std::string& fault : faults)
            text += fault + "\n";
        return text;
    }();
    EXPECT_TRUE(told.lines.empty()) << [&] {
        std::string text = "names the layouts bind and their classes do not:\n";
        for (const std::string& line : told.lines)
            text += "  " + line + "\n";
        return text;
    }();
    EXPECT_EQ(read, layouts.size());
}

}  // namespace
