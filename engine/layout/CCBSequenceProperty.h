#ifndef ENGINE_LAYOUT_CCBSEQUENCEPROPERTY_H
#define ENGINE_LAYOUT_CCBSEQUENCEPROPERTY_H

#include <string>

#include "engine/base/CCObject.h"

namespace engine {

class CCArray;

namespace extension {

// The keyframes of one property of one node in one sequence, in file order.
class CCBSequenceProperty : public CCObject {
public:
    static CCBSequenceProperty* create();
    ~CCBSequenceProperty() override;

    virtual bool init();

    const char* name() const { return m_sName.c_str(); }
    void setName(const char* name) { m_sName = name ? name : ""; }
    // The property type id of the layout format (0 position, 4 scale, ...).
    int type() const { return m_nType; }
    void setType(int type) { m_nType = type; }
    // CCBKeyframe objects.
    CCArray* keyframes() const { return m_pKeyframes; }

private:
    std::string m_sName;
    int m_nType = 0;
    CCArray* m_pKeyframes = nullptr;
};

}  // namespace extension
}  // namespace engine

#endif
