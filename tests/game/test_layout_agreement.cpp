// Every layout file the game's content makes, read with the game's own panel
// classes in the reader's strict mode: a member, a menu selector or a
// control selector that a file names and its class does not bind is a
// fault, reported as "file, name, class". The classes come from every
// feature's registration function, as the game installs them at start.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/CCObject.h"
#include "engine/layout/CCBBindingObserver.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "support/game_layouts.h"

using namespace engine;
using namespace engine::extension;

namespace {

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

class LayoutAgreementTest : public vmtest::GameLayoutTest {
protected:
    void SetUp() override
    {
        GameLayoutTest::SetUp();
        if (HasFatalFailure())
            return;
        CCBReader::setDefaultBindingObserver(&told);
    }
    void TearDown() override
    {
        CCBReader::setDefaultBindingObserver(nullptr);
        GameLayoutTest::TearDown();
    }

    Disagreements told;
};

TEST_F(LayoutAgreementTest, EveryLayoutBindsOnlyWhatItsClassDeclares)
{
    const std::vector<vmtest::GameLayout> layouts = writeAllLayouts();
    ASSERT_FALSE(layouts.empty());
    for (const vmtest::GameLayout& layout : layouts)
        told.sources["/" + layout.file] = layout.description;

    // The loaders: the standard classes and what the features provide.
    std::vector<std::string> faults;
    std::set<std::string> provided;
    CCNodeLoaderLibrary* library = gameLibrary(layouts, &faults, &provided);

    size_t read = 0;
    for (const vmtest::GameLayout& layout : layouts) {
        SCOPED_TRACE(layout.description);
        CCNode* root = loadGameLayout(layout, layouts, library);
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
