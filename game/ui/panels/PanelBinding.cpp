/*
 * Connects a layout to a panel: the layout reader asks by name, and the answer comes from the
 * panel class's table or the nearest base table that has the name. Tables are filled in their
 * constructor and only read afterwards, while each panel has its own map of the objects it
 * retains. A node to bind goes through the lookup, then the entry's typed assign, then keepBound,
 * which brings the retained reference in line with the member. Requests whose target is not this
 * panel are declined.
 */
#include "game/ui/panels/PanelBinding.h"

#include "engine/base/CCCommon.h"
#include "engine/layout/CCBAnimationManager.h"

using namespace engine;
using namespace engine::extension;

PanelBindingTable::PanelBindingTable(
    const char* className, const PanelBindingTable* base, std::vector<PanelBindingEntry> entries)
    : _className(className), _base(base)
{
    // Each kind has its own map, so one name can be a member and a selector at once. A name
    // repeated within one kind keeps its last entry.
    for (const PanelBindingEntry& entry : entries) {
        switch (entry.kind) {
        case PanelBindingEntry::kMember:
            _members[entry.member.name] = entry.member;
            break;
        case PanelBindingEntry::kMenu:
            _menus[entry.menu.name] = entry.menu;
            break;
        case PanelBindingEntry::kControl:
            _controls[entry.control.name] = entry.control;
            break;
        }
    }
}

namespace {

template <class Entry>
const Entry* findInChain(const PanelBindingTable* table, const char* name,
    const std::map<std::string, Entry>& (*entriesOf)(const PanelBindingTable&))
{
    if (!name)
        return nullptr;
    // The most derived table is asked first, so its entry hides a base's. A name found only in the
    // direct base misses on the first pass and matches on the second; a null base ends the walk.
    for (; table; table = table->base()) {
        const std::map<std::string, Entry>& entries = entriesOf(*table);
        const auto found = entries.find(name);
        if (found != entries.end())
            return &found->second;
    }
    return nullptr;
}

}  // namespace

const PanelMemberEntry* PanelBindingTable::findMember(const char* name) const
{
    return findInChain<PanelMemberEntry>(
        this, name, [](const PanelBindingTable& t) -> const std::map<std::string, PanelMemberEntry>& {
            return t._members;
        });
}

const PanelMenuEntry* PanelBindingTable::findMenu(const char* name) const
{
    return findInChain<PanelMenuEntry>(this, name,
        [](const PanelBindingTable& t) -> const std::map<std::string, PanelMenuEntry>& { return t._menus; });
}

const PanelControlEntry* PanelBindingTable::findControl(const char* name) const
{
    return findInChain<PanelControlEntry>(
        this, name, [](const PanelBindingTable& t) -> const std::map<std::string, PanelControlEntry>& {
            return t._controls;
        });
}

// Gives back one retain per name still held; an object kept under two names was retained twice.
PanelBinding::~PanelBinding()
{
    for (auto& bound : _bound)
        bound.second->release();
}

const PanelBindingTable& PanelBinding::bindingTable()
{
    // Built on first use, so a table in another source file can chain to it whatever the order of
    // static initialisation.
    static const PanelBindingTable table("PanelBinding", nullptr, {});
    return table;
}

CCObject* PanelBinding::selfObject()
{
    return dynamic_cast<CCObject*>(this);
}

void PanelBinding::keepTimelines(engine::extension::CCBAnimationManager*& slot,
    engine::extension::CCBAnimationManager* manager, engine::extension::CCBAnimationManagerDelegate* delegate)
{
    // Under a name no layout member can take.
    keepBound("#timelines", manager);
    // This can free the manager held before, so `slot` is overwritten right after without being
    // read.
    slot = manager;
    if (manager && delegate)
        manager->attachDelegate(delegate);
}

void PanelBinding::keepBound(const char* name, CCObject* node)
{
    if (!name)
        return;
    const auto found = _bound.find(name);
    if (found != _bound.end() && found->second == node)
        return;
    // Retained before the old object is released, because that release could otherwise destroy the
    // new one if the old one held its last reference.
    if (node)
        node->retain();
    if (found != _bound.end()) {
        found->second->release();
        if (node)
            found->second = node;
        else
            _bound.erase(found);
    } else if (node) {
        _bound[name] = node;
    }
}

bool PanelBinding::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != selfObject() || !name)
        return false;
    const PanelMemberEntry* entry = panelBindings().findMember(name);
    if (!entry)
        return false;
    if (!entry->assign(this, node)) {
        // A wrong layout file must not leave the panel holding a node it
        // would misuse: the member stays empty.
        CCConsoleLog("%s: member '%s' refused: the layout gives a node of another class",
            panelBindings().className(), name);
        // The failed assign has already set the member to null, so the node kept from an earlier
        // binding is let go too.
        keepBound(name, nullptr);
        return false;
    }
    // Entries that store nothing must not retain the node: no member would refer to it.
    if (entry->assign != &PanelBinding::acceptUnstored)
        keepBound(name, node);
    return true;
}

CCMenuHandler PanelBinding::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target != selfObject())
        return nullptr;
    const PanelMenuEntry* entry = panelBindings().findMenu(name);
    return entry ? entry->handler : nullptr;
}

ControlHandler PanelBinding::resolveControlSelector(CCObject* target, const char* name)
{
    if (target != selfObject())
        return nullptr;
    const PanelControlEntry* entry = panelBindings().findControl(name);
    return entry ? entry->handler : nullptr;
}
