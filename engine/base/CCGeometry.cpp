/*
 * Supplies the float point, size and rect objects and the parsers that build them from brace
 * notation. The point and size readers pass their text to readPair, which relies on
 * splitBracedPair for the strict brace and comma checks. The rect reader first cuts its text into
 * two such pairs and sends each down the same path. Every reader starts from a copy of the zero
 * constant and overwrites it only after all parts have been read, so a caller never sees a
 * half-filled value.
 */
#include "engine/base/CCGeometry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// ---- CCPoint ----

CCPoint::CCPoint() : CCObject(), x(0.0f), y(0.0f)
{ }

CCPoint::CCPoint(float px, float py) : CCObject(), x(px), y(py)
{ }

// The base is default-constructed instead of copied, so the new point does not take over the
// reference count of the other.
CCPoint::CCPoint(const CCPoint& other) : CCObject(), x(other.x), y(other.y)
{ }

CCPoint& CCPoint::operator=(const CCPoint& other)
{
    x = other.x;
    y = other.y;
    return *this;
}

// Because this is plain float comparison, 0 equals -0, and a point with a NaN coordinate is not
// even equal to itself.
bool CCPoint::equals(const CCPoint& other) const
{
    return x == other.x && y == other.y;
}

CCObject* CCPoint::copyWithZone(CCZone* /*zone*/)
{
    return new CCPoint(x, y);
}

// ---- CCSize ----

CCSize::CCSize() : CCObject(), width(0.0f), height(0.0f)
{ }

CCSize::CCSize(float w, float h) : CCObject(), width(w), height(h)
{ }

CCSize::CCSize(const CCSize& other) : CCObject(), width(other.width), height(other.height)
{ }

CCSize& CCSize::operator=(const CCSize& other)
{
    width = other.width;
    height = other.height;
    return *this;
}

void CCSize::setDimensions(float w, float h)
{
    width = w;
    height = h;
}

bool CCSize::equals(const CCSize& other) const
{
    return width == other.width && height == other.height;
}

CCObject* CCSize::copyWithZone(CCZone* /*zone*/)
{
    return new CCSize(width, height);
}

// ---- CCRect ----

CCRect::CCRect() : CCObject(), origin(), size()
{ }

CCRect::CCRect(float x, float y, float width, float height) : CCObject(), origin(x, y), size(width, height)
{ }

CCRect::CCRect(const CCRect& other)
    : CCObject(), origin(other.origin.x, other.origin.y), size(other.size.width, other.size.height)
{ }

// Writes four numbers into the existing members, so origin and size stay the same objects.
// Self-assignment is harmless because the numbers are passed by value.
CCRect& CCRect::operator=(const CCRect& other)
{
    setOriginAndSize(other.origin.x, other.origin.y, other.size.width, other.size.height);
    return *this;
}

void CCRect::setOriginAndSize(float x, float y, float width, float height)
{
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool CCRect::equals(const CCRect& other) const
{
    return origin.equals(other.origin) && size.equals(other.size);
}

CCObject* CCRect::copyWithZone(CCZone* /*zone*/)
{
    return new CCRect(origin.x, origin.y, size.width, size.height);
}

float CCRect::getMinX() const
{
    return origin.x;
}
float CCRect::getMaxX() const
{
    return origin.x + size.width;
}
float CCRect::getMidX() const
{
    // The sum is formed in double and rounded to float once at the end; origin 10 with width 5
    // gives 12.5.
    return static_cast<float>(static_cast<double>(origin.x) + static_cast<double>(size.width) * 0.5);
}

float CCRect::getMinY() const
{
    return origin.y;
}
float CCRect::getMaxY() const
{
    return origin.y + size.height;
}
float CCRect::getMidY() const
{
    return static_cast<float>(static_cast<double>(origin.y) + static_cast<double>(size.height) * 0.5);
}

// A negative size leaves no room between the edges: x 10 with width -4 runs from 10 to 6, and no
// point satisfies both tests.
bool CCRect::containsPoint(const CCPoint& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const
{
    // Tests for a gap on either axis and negates the result. Spans 0 to 10 and 10 to 20 have no
    // gap, since 10 < 10 is false. A NaN edge never counts as a gap either.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
        rect.getMaxY() < getMinY());
}

// ---- text readers ----

namespace {

// "{a,b}" -> the two texts a and b. Characters outside the first brace pair
// are ignored; anything but exactly two non-empty parts fails.
bool splitBracedPair(const std::string& text, std::string& first, std::string& second)
{
    if (text.empty()) {
        return false;
    }
    const size_t left = text.find('{');
    const size_t right = text.find('}');
    // Both searches find the first brace of their kind, so text with a closing brace ahead of the
    // opening one, such as "}{1,2}", fails here.
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return false;
    }
    const std::string inner = text.substr(left + 1, right - left - 1);
    // A brace left inside means nesting: "{{1,2}" yields the inner text "{1,2" and is refused.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    // Exactly one comma may separate the parts, so "{1,2,3}" fails.
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    first = inner.substr(0, comma);
    second = inner.substr(comma + 1);
    return !first.empty() && !second.empty();
}

// Leaves a and b untouched on failure. Only the shape is checked, not the digits: atof gives 0 for
// a part that does not start with a number, so "{abc,2}" succeeds as 0 and 2.
bool readPair(const std::string& text, float& a, float& b)
{
    std::string first;
    std::string second;
    if (!splitBracedPair(text, first, second)) {
        return false;
    }
    a = static_cast<float>(std::atof(first.c_str()));
    b = static_cast<float>(std::atof(second.c_str()));
    return true;
}

}  // namespace

CCPoint CCPointFromText(const char* text)
{
    CCPoint result = ccZeroPoint;
    float x = 0.0f;
    float y = 0.0f;
    if (text != nullptr && readPair(text, x, y)) {
        result.x = x;
        result.y = y;
    }
    return result;
}

CCSize CCSizeFromText(const char* text)
{
    CCSize result = ccZeroSize;
    float w = 0.0f;
    float h = 0.0f;
    if (text != nullptr && readPair(text, w, h)) {
        result.width = w;
        result.height = h;
    }
    return result;
}

// For "{{1,2},{3,4}}" the outer braces are at 0 and 12, the content is "{1,2},{3,4}", and the
// comma at index 5 splits it into the two pairs.
CCRect CCRectFromText(const char* text)
{
    CCRect result = ccZeroRect;
    if (text == nullptr) {
        return result;
    }
    const std::string all(text);
    const size_t left = all.find('{');
    if (left == std::string::npos) {
        return result;
    }
    // The rect ends at the third closing brace: one for each inner pair and
    // one for the rect itself.
    size_t right = std::string::npos;
    for (int i = 0; i < 3; ++i) {
        // The first pass starts at 0; later passes start just past the previous match, or the same
        // brace would be found again.
        right = all.find('}', right == std::string::npos ? 0 : right + 1);
        if (right == std::string::npos) {
            return result;
        }
    }
    if (right <= left) {
        return result;
    }
    const std::string content = all.substr(left + 1, right - left - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return result;
    }
    // The search starts at the first pair's closing brace because that pair has a comma of its
    // own.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return result;
    }
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    // Both pairs must parse before anything is stored, so a good origin with a bad size still
    // gives the zero rect.
    if (!readPair(content.substr(0, comma), x, y) || !readPair(content.substr(comma + 1), w, h)) {
        return result;
    }
    result.setOriginAndSize(x, y, w, h);
    return result;
}

}  // namespace engine
