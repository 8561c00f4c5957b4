#ifndef ENGINE_BASE_CCGEOMETRY_H
#define ENGINE_BASE_CCGEOMETRY_H

#include "engine/base/CCObject.h"

namespace engine {

// Float geometry values. Each one is a full reference-counted object: every
// construction (copies included) takes a fresh object id and starts with one
// reference. Assignment copies the numbers only, never the object identity.

class CCPoint : public CCObject {
public:
    float x;
    float y;

    CCPoint();
    CCPoint(float x, float y);
    CCPoint(const CCPoint& other);
    CCPoint& operator=(const CCPoint& other);

    // Exact float comparison of both coordinates.
    bool equals(const CCPoint& other) const;

    // A new heap point with one reference, not autoreleased; the zone is ignored.
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCSize : public CCObject {
public:
    float width;
    float height;

    CCSize();
    CCSize(float width, float height);
    CCSize(const CCSize& other);
    CCSize& operator=(const CCSize& other);

    void setDimensions(float width, float height);
    bool equals(const CCSize& other) const;
    CCObject* copyWithZone(CCZone* zone) override;
};

// A rect is three objects: its own part, then its origin, then its size.
class CCRect : public CCObject {
public:
    CCPoint origin;
    CCSize size;

    CCRect();
    CCRect(float x, float y, float width, float height);
    CCRect(const CCRect& other);
    CCRect& operator=(const CCRect& other);

    void setOriginAndSize(float x, float y, float width, float height);
    bool equals(const CCRect& other) const;
    CCObject* copyWithZone(CCZone* zone) override;

    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;

    // All four edges count as inside; a NaN anywhere gives false.
    bool containsPoint(const CCPoint& point) const;
    // Rects touching along an edge or at a corner intersect. Negative sizes
    // are taken as they are.
    bool intersectsRect(const CCRect& rect) const;
};

// The zero constants. Inline variables are initialised before any variable
// defined after this header in any translation unit, so static initialisers
// elsewhere may read them safely.
inline const CCPoint ccZeroPoint;
inline const CCSize ccZeroSize;
inline const CCRect ccZeroRect;

// Readers of the brace notation: "{x,y}" for points, "{w,h}" for sizes and
// "{{x,y},{w,h}}" for rects. Malformed or null text gives the zero value.
CCPoint CCPointFromText(const char* text);
CCSize CCSizeFromText(const char* text);
CCRect CCRectFromText(const char* text);

}  // namespace engine

#endif  // ENGINE_BASE_CCGEOMETRY_H
