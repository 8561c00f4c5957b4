#ifndef ENGINE_LAYOUT_CCBBINDINGOBSERVER_H
#define ENGINE_LAYOUT_CCBBINDINGOBSERVER_H

namespace engine {

class CCObject;

namespace extension {

// A name a layout file binds that nobody took: a member that neither the
// target nor the reader's fall-back assigner took, or a menu or control
// selector that resolved to no handler.
struct CCBUnboundName {
    enum Kind { kMember, kMenuSelector, kControlSelector };
    Kind kind;
    const char* name;
    // The object the file names as the receiver: its root, or the owner the
    // load was given (null when the file names the owner and there is none).
    CCObject* target;
    // kCCBTargetTypeDocumentRoot or kCCBTargetTypeOwner.
    int targetType;
    // The full path of the file being read ("" for a load from data).
    const char* file;
};

// The reader's strict mode: without an observer a name nobody takes is
// passed over silently (the member stays empty, the item has no handler),
// which is what a running game wants; with one, every such name is told, so
// a check can hold the layout files and their classes to each other. The
// observer changes nothing of the load.
class CCBBindingObserver {
public:
    virtual ~CCBBindingObserver() = default;
    virtual void nameNotBound(const CCBUnboundName& unbound) = 0;
};

}  // namespace extension
}  // namespace engine

#endif
