// A layout node's properties, each by its type, and the keyframes of its
// sequences.
#include "tools/layout/LayoutEncoder.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace layoutwriter {

namespace {

// The position of a name is the easing number written to the file: "instant" is 0, "bounceIn" is
// 8, "backInOut" is 13. A new name can only go at the end, and the literal 14 in keyframe's search
// loop must grow with it.
const char* const kEasingNames[] = {"instant", "linear", "in", "out", "inOut", "elasticIn", "elasticOut",
    "elasticInOut", "bounceIn", "bounceOut", "bounceInOut", "backIn", "backOut", "backInOut"};

}  // namespace

// Appends time, easing, an optional easing parameter and the value to m_body, in that order;
// `type` is the property's type and picks the form of the value. The parts go out as they are
// checked, so a failure leaves earlier ones in m_body; encodeLayout hands out no bytes in that
// case.
bool Encoder::keyframe(const Value& keyframe, int type, const std::string& path)
{
    if (!keyframe.IsObject())
        return fail(path, "expected an object");
    if (keyframe.HasMember("time")) {
        if (!floatItem(keyframe["time"], path + ".time"))
            return false;
    } else {
        m_body.writeFloat(0);
    }
    // Without "easing" a keyframe is linear, number 1 in kEasingNames.
    std::int64_t easing = 1;
    if (keyframe.HasMember("easing")) {
        const Value& e = keyframe["easing"];
        bool named = false;
        if (e.IsString()) {
            for (int i = 0; i < 14; ++i) {
                if (std::strcmp(e.GetString(), kEasingNames[i]) == 0) {
                    easing = i;
                    named = true;
                }
            }
            if (!named)
                return fail(path + ".easing", "unknown easing name");
        } else if (!integer(e, path + ".easing", &easing) || easing < 0) {
            // Numbers above 13 pass and are written unchanged, since only names are checked
            // against the table. fail keeps the first message it is given, so this one shows only
            // if none was stored before.
            return fail(path + ".easing", "expected an easing name or a number of 0 or more");
        }
    }
    m_body.writeUInt(static_cast<std::uint64_t>(easing));
    // Easings 2 to 7, "in" to "elasticInOut", are followed by one float, which is written as 0
    // when "option" is missing so that the value still starts at the right place. For other
    // easings an "option" is ignored.
    if (easing >= 2 && easing <= 7) {
        if (keyframe.HasMember("option")) {
            if (!floatItem(keyframe["option"], path + ".option"))
                return false;
        } else {
            m_body.writeFloat(0);
        }
    }
    const bool hasValue = keyframe.HasMember("value");
    const std::string valuePath = path + ".value";
    // Keyframe values are leaner than property values: a position is two floats here, with no
    // "positionType" after them.
    switch (type) {
    case kPosition:
    case kScaleLock:
        return hasValue ? floats(keyframe["value"], valuePath, 2) : fail(valuePath, "missing");
    case kDegrees:
        return hasValue ? floats(keyframe["value"], valuePath, 1) : fail(valuePath, "missing");
    case kCheck:
        return hasValue ? boolItem(keyframe["value"], valuePath) : fail(valuePath, "missing");
    case kByte:
        // hasValue is tested first because rapidjson's operator[] requires the member to exist.
        // IsUint turns away negative numbers, fractions and strings.
        if (!hasValue || !keyframe["value"].IsUint() || keyframe["value"].GetUint() > 255)
            return fail(valuePath, "expected a byte (0 to 255)");
        m_body.writeByte(static_cast<std::uint8_t>(keyframe["value"].GetUint()));
        return true;
    case kColor3:
        return hasValue ? bytesItem(keyframe["value"], valuePath, 3) : fail(valuePath, "missing");
    case kSpriteFrame:
        return hasValue ? stringPair(keyframe["value"], "sheet", "image", valuePath)
                        : fail(valuePath, "missing");
    default:
        return true;  // no value bytes for keyframes of other types
    }
}

// Writes what follows the type, name and platform that property has already put in m_body. The
// cases must append their parts in file order, as nothing is rearranged later.
bool Encoder::propertyValue(int type, const Value& property, const std::string& path)
{
    const std::string valuePath = path + ".value";
    if (!property.HasMember("value"))
        return fail(valuePath, "missing");
    const Value& value = property["value"];
    switch (type) {
    case kPosition:
        // The && keeps the order: optionalUInt runs only after both floats have succeeded. It
        // looks in `property`, so "positionType" stands beside "value" in the description and not
        // inside it; "sizeType" and "scaleType" work the same way.
        return floats(value, valuePath, 2) && optionalUInt(property, "positionType", path, 0);
    case kSize:
        return floats(value, valuePath, 2) && optionalUInt(property, "sizeType", path, 0);
    case kPoint:
    case kPointLock:
        return floats(value, valuePath, 2);
    case kScaleLock:
        return floats(value, valuePath, 2) && optionalUInt(property, "scaleType", path, 0);
    case kDegrees:
    case kFloat:
        return floats(value, valuePath, 1);
    case kFloatScale:
        return floats(value, valuePath, 1) && optionalUInt(property, "scaleType", path, 0);
    case kInteger:
    case kIntegerLabeled: {
        // Goes through writeInt, so negative numbers are allowed, unlike the unsigned indexes and
        // type numbers elsewhere.
        std::int64_t number = 0;
        if (!integer(value, valuePath, &number))
            return false;
        m_body.writeInt(number);
        return true;
    }
    case kFloatVar:
        return floats(value, valuePath, 2);
    case kCheck:
        return boolItem(value, valuePath);
    case kSpriteFrame:
        return stringPair(value, "sheet", "image", valuePath);
    case kAnimation:
        return stringPair(value, "file", "name", valuePath);
    case kTexture:
    case kFntFile:
    case kText:
    case kFontTTF:
    case kString:
    case kCCBFile: {
        // These six types differ only in their type number: each puts a packed string index in the
        // body, not the text itself.
        std::uint64_t index = 0;
        if (!string(value, valuePath, &index))
            return false;
        m_body.writeUInt(index);
        return true;
    }
    case kByte:
        if (!value.IsUint() || value.GetUint() > 255)
            return fail(valuePath, "expected a byte (0 to 255)");
        m_body.writeByte(static_cast<std::uint8_t>(value.GetUint()));
        return true;
    case kColor3:
        return bytesItem(value, valuePath, 3);
    case kColor4FVar:
        return floats(value, valuePath, 8);
    case kFlip:
        // The size is checked before indexing, since value[0] and value[1] must exist.
        if (!value.IsArray() || value.Size() != 2)
            return fail(valuePath, "expected two flags");
        return boolItem(value[0], valuePath + "[0]") && boolItem(value[1], valuePath + "[1]");
    case kBlendFunc:
        // Both factors are checked before either is written; each is an unsigned 32-bit number,
        // packed on its own.
        if (!value.IsArray() || value.Size() != 2 || !value[0].IsUint() || !value[1].IsUint())
            return fail(valuePath, "expected two blend factors");
        m_body.writeUInt(value[0].GetUint());
        m_body.writeUInt(value[1].GetUint());
        return true;
    case kBlock:
    case kBlockCCControl: {
        if (!value.IsObject() || !value.HasMember("selector"))
            return fail(valuePath, "expected {\"selector\", \"target\"}");
        std::uint64_t selector = 0;
        if (!string(value["selector"], valuePath + ".selector", &selector))
            return false;
        m_body.writeUInt(selector);
        if (value.HasMember("target")) {
            if (!targetKind(value["target"], valuePath + ".target"))
                return false;
        } else {
            // A missing "target" is written as 2, so the number after the selector is present
            // either way.
            m_body.writeUInt(2);
        }
        // A kBlock ends here. A kBlockCCControl goes on to "events", read from inside "value" with
        // 0 as the fallback.
        return type == kBlock || optionalUInt(value, "events", valuePath, 0);
    }
    default:
        // Each enumerator of Type has a case above, so only a number outside the enum gets here.
        // With "raw" such a property can still be written, because property then returns without
        // calling this method.
        return fail(
            path + ".type", "type " + std::to_string(type) + " has no value encoding; give \"raw\" bytes");
    }
}

// Writes the packed type, the packed index of the name and one platform byte, then the value,
// either from "raw" or through propertyValue.
bool Encoder::property(const Value& property, const std::string& path)
{
    if (!property.IsObject() || !property.HasMember("type") || !property.HasMember("name"))
        return fail(path, "expected an object with \"type\" and \"name\"");
    int type = 0;
    if (!typeOf(property["type"], path + ".type", &type))
        return false;
    m_body.writeUInt(static_cast<std::uint64_t>(type));
    std::uint64_t name = 0;
    if (!string(property["name"], path + ".name", &name))
        return false;
    m_body.writeUInt(name);
    std::uint64_t platform = 0;
    if (property.HasMember("platform")) {
        if (!property["platform"].IsUint() || property["platform"].GetUint() > 255)
            return fail(path + ".platform", "expected a byte (0 to 255)");
        platform = property["platform"].GetUint();
    }
    // Written even when "platform" is missing, then as 0, because the value has to follow a fixed
    // header.
    m_body.writeByte(static_cast<std::uint8_t>(platform));
    // "raw" wins over "value" when both are given. Its bytes are appended as they are, with no
    // length before them and no check against the type, so they must form the complete value.
    if (property.HasMember("raw")) {
        Bytes raw;
        if (!property["raw"].IsString() || !hexBytes(property["raw"].GetString(), &raw))
            return fail(path + ".raw", "expected hexadecimal bytes");
        m_body.writeBytes(raw);
        return true;
    }
    return propertyValue(type, property, path);
}

}  // namespace layoutwriter
