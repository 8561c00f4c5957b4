#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/CCObject.h"
#include "engine/layout/CCBMemberVariableAssigner.h"
#include "engine/layout/CCBSelectorResolver.h"
#include "engine/scene/CCNode.h"
#include "engine/ui/CCInvocation.h"

namespace engine::extension {
class CCBAnimationManager;
class CCBAnimationManagerDelegate;
}  // namespace engine::extension

// What a layout file binds on a panel, declared once per class as data: the
// members it fills (name -> pointer to member), the menu selectors and the
// control selectors it resolves (name -> method). A class's table chains to
// its base class's table, so a panel binds what its bases bind too, and a
// name the class declares again replaces its base's.
//
// In the header, inside the class:
//
//     PANEL_BINDINGS_DECLARE(CMDojo)
//
// in the source:
//
//     PANEL_BINDINGS(CMDojo, BuildingPanel,
//         PANEL_MEMBER(CMDojo, m_pMenuItemStation),
//         PANEL_MENU(CMDojo, "onButtonStation", onButtonStation),
//         PANEL_CONTROL(CMDojo, "onSlide", onSlide));
//
// The first class of a chain names `PanelBinding` as its base. A bound node
// is retained by the panel until the member is bound again or the panel
// goes; a node of another class than the member's leaves the member empty
// and is reported to the reader as not taken.

class PanelBinding;

struct PanelMemberEntry {
    const char* name;
    // Stores `node` in the member of `panel` (null clears it); false when the
    // node is of another class than the member's.
    bool (*assign)(PanelBinding* panel, engine::CCNode* node);
};

struct PanelMenuEntry {
    const char* name;
    engine::CCMenuHandler handler;
};

struct PanelControlEntry {
    const char* name;
    engine::extension::ControlHandler handler;
};

// One line of a table: a member, a menu selector or a control selector.
struct PanelBindingEntry {
    enum Kind { kMember, kMenu, kControl } kind;
    PanelMemberEntry member;
    PanelMenuEntry menu;
    PanelControlEntry control;
};

class PanelBindingTable {
public:
    PanelBindingTable(
        const char* className, const PanelBindingTable* base, std::vector<PanelBindingEntry> entries);

    const char* className() const { return _className; }
    const PanelBindingTable* base() const { return _base; }

    // The entry for a name in this table or, failing that, its bases'; null
    // when no table of the chain declares it.
    const PanelMemberEntry* findMember(const char* name) const;
    const PanelMenuEntry* findMenu(const char* name) const;
    const PanelControlEntry* findControl(const char* name) const;

private:
    const char* _className;
    const PanelBindingTable* _base;
    std::map<std::string, PanelMemberEntry> _members;
    std::map<std::string, PanelMenuEntry> _menus;
    std::map<std::string, PanelControlEntry> _controls;
};

// The binding half of every panel: answers the layout reader from the class's
// table and keeps what it bound.
class PanelBinding : public engine::extension::CCBMemberVariableAssigner,
                     public engine::extension::CCBSelectorResolver {
public:
    ~PanelBinding() override;

    bool assignMemberVariable(
        engine::CCObject* target, const char* memberName, engine::CCNode* node) override;
    engine::CCMenuHandler resolveMenuItemSelector(
        engine::CCObject* target, const char* selectorName) override;
    engine::extension::ControlHandler resolveControlSelector(
        engine::CCObject* target, const char* selectorName) override;

    // The most derived class's table (PANEL_BINDINGS_DECLARE overrides it).
    virtual const PanelBindingTable& panelBindings() const { return bindingTable(); }
    // The root of every chain: binds nothing.
    static const PanelBindingTable& bindingTable();

    // Keeps `node` as what the member `name` holds, letting go of what it
    // held before (entries call it; a null node only lets go).
    void keepBound(const char* name, engine::CCObject* node);

    // Keeps the layout's timeline manager in the panel's member `slot`:
    // retains the new one, lets go of the one held before, and makes
    // `delegate` (when given) hear its sequences end. A null manager only
    // lets go, as a panel does when it leaves the scene (the manager holds
    // the panel as its root and often as its delegate: that ends the
    // circle); what is still held goes with the binding.
    void keepTimelines(engine::extension::CCBAnimationManager*& slot,
        engine::extension::CCBAnimationManager* manager,
        engine::extension::CCBAnimationManagerDelegate* delegate = nullptr);

    // Takes a name the layout binds without a node the panel stores (the
    // timelines reach the panel through setAnimationManager instead).
    static bool acceptUnstored(PanelBinding*, engine::CCNode*) { return true; }

    // Stores a node in a typed member; used by PANEL_MEMBER's entries.
    template <class Panel, class T, T* Panel::*Member>
    static bool assignTyped(PanelBinding* binding, engine::CCNode* node);

private:
    // The object the reader names as target: the panel itself.
    engine::CCObject* selfObject();

    std::map<std::string, engine::CCObject*> _bound;
};

template <class Panel, class T, T* Panel::*Member>
bool PanelBinding::assignTyped(PanelBinding* binding, engine::CCNode* node)
{
    Panel* panel = static_cast<Panel*>(binding);
    T* typed = node ? dynamic_cast<T*>(node) : nullptr;
    panel->*Member = typed;
    return node == nullptr || typed != nullptr;
}

namespace panel_binding_detail {
template <class T> struct MemberType;
template <class Panel, class T> struct MemberType<T * Panel::*> {
    using type = T;
};
}  // namespace panel_binding_detail

#define PANEL_MEMBER(Panel, member)                                                                          \
    PanelBindingEntry                                                                                        \
    {                                                                                                        \
        PanelBindingEntry::kMember,                                                                          \
            {#member,                                                                                        \
                &PanelBinding::assignTyped<Panel,                                                            \
                    panel_binding_detail::MemberType<decltype(&Panel::member)>::type, &Panel::member>},      \
            {},                                                                                              \
        { }                                                                                                  \
    }

// A member bound under another name than its own.
#define PANEL_MEMBER_AS(Panel, name, member)                                                                 \
    PanelBindingEntry                                                                                        \
    {                                                                                                        \
        PanelBindingEntry::kMember,                                                                          \
            {name,                                                                                           \
                &PanelBinding::assignTyped<Panel,                                                            \
                    panel_binding_detail::MemberType<decltype(&Panel::member)>::type, &Panel::member>},      \
            {},                                                                                              \
        { }                                                                                                  \
    }

// A name the layout binds that the panel takes without storing a node.
#define PANEL_MEMBER_UNSTORED(name)                                                                          \
    PanelBindingEntry                                                                                        \
    {                                                                                                        \
        PanelBindingEntry::kMember, {name, &PanelBinding::acceptUnstored}, {},                               \
        { }                                                                                                  \
    }

#define PANEL_MENU(Panel, name, method)                                                                      \
    PanelBindingEntry                                                                                        \
    {                                                                                                        \
        PanelBindingEntry::kMenu, {}, {name, CC_MENU_HANDLER(Panel::method)},                                \
        { }                                                                                                  \
    }

#define PANEL_CONTROL(Panel, name, method)                                                                   \
    PanelBindingEntry                                                                                        \
    {                                                                                                        \
        PanelBindingEntry::kControl, {}, {},                                                                 \
        {                                                                                                    \
            name, CC_CONTROL_HANDLER(Panel::method)                                                          \
        }                                                                                                    \
    }

// In the public part of the class.
#define PANEL_BINDINGS_DECLARE(Panel)                                                                        \
    static const PanelBindingTable& bindingTable();                                                          \
    const PanelBindingTable& panelBindings() const override                                                  \
    {                                                                                                        \
        return Panel::bindingTable();                                                                        \
    }

#define PANEL_BINDINGS(Panel, Base, ...)                                                                     \
    const PanelBindingTable& Panel::bindingTable()                                                           \
    {                                                                                                        \
        static const PanelBindingTable table(#Panel, &Base::bindingTable(), {__VA_ARGS__});                  \
        return table;                                                                                        \
    }
