#ifndef ENGINE_BASE_CCTOUCH_H
#define ENGINE_BASE_CCTOUCH_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

// One finger on the screen. The id is the touch slot (0 to 4), not the
// platform's identity. Points are in view coordinates: design points with the
// origin at the top left.
class CCTouch : public CCObject {
public:
    CCTouch() : m_nId(0) { }

    int getID() const { return m_nId; }
    // Stores the id; the current point becomes the previous one.
    void setTouchInfo(int id, float x, float y);

    CCPoint getLocationInView() const;
    CCPoint getPreviousLocationInView() const;
    // The same points with GL's bottom-left origin.
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    // getLocation() - getPreviousLocation()
    CCPoint getDelta() const;

private:
    int m_nId;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

}  // namespace engine

#endif
