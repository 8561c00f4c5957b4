#include "tools/layout/LayoutWriter.h"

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

// --- primitives ---------------------------------------------------------------

void BitWriter::writeBit(bool bit)
{
    if (m_bit == 0)
        m_bytes.push_back(0);
    if (bit)
        m_bytes.back() |= static_cast<std::uint8_t>(1u << m_bit);
    m_bit = (m_bit + 1) % 8;
}

void BitWriter::alignToByte()
{
    m_bit = 0;
}

void BitWriter::writeUInt(std::uint64_t value)
{
    // 2^64 - 1 has no 64-bit gamma code; the largest value written is one less.
    const std::uint64_t v = value == UINT64_MAX ? value : value + 1;
    int n = 63;
    while (n > 0 && !((v >> n) & 1))
        --n;
    for (int i = 0; i < n; ++i)
        writeBit(false);
    writeBit(true);
    for (int i = n - 1; i >= 0; --i)
        writeBit((v >> i) & 1);
    alignToByte();
}

void BitWriter::writeInt(std::int64_t value)
{
    std::uint64_t v;
    if (value > 0)
        v = 2 * static_cast<std::uint64_t>(value) + 1;
    else if (value == 0)
        v = 1;
    else
        v = 2 * (0 - static_cast<std::uint64_t>(value));
    writeUInt(v - 1);
}

void BitWriter::writeFloat(float value, bool raw, std::uint8_t rawKind)
{
    if (!raw) {
        if (value == 0.0f && !std::signbit(value)) {
            writeByte(0);
            return;
        }
        if (value == 1.0f) {
            writeByte(1);
            return;
        }
        if (value == -1.0f) {
            writeByte(2);
            return;
        }
        if (value == 0.5f) {
            writeByte(3);
            return;
        }
        if (std::floor(value) == value && std::fabs(value) < 1e9f) {
            writeByte(4);
            writeInt(static_cast<std::int64_t>(value));
            return;
        }
    }
    writeByte(rawKind < 5 ? 5 : rawKind);
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    for (int i = 0; i < 4; ++i)
        writeByte(static_cast<std::uint8_t>(word >> (8 * i)));
}

void BitWriter::writeByte(std::uint8_t value)
{
    alignToByte();
    m_bytes.push_back(value);
}

void BitWriter::writeBytes(const Bytes& bytes)
{
    alignToByte();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// --- description --------------------------------------------------------------

namespace {

using rapidjson::Value;

const char* const kTypeNames[] = {"Position", "Size", "Point", "PointLock", "ScaleLock", "Degrees", "Integer",
    "Float", "FloatVar", "Check", "SpriteFrame", "Texture", "Byte", "Color3", "Color4FVar", "Flip",
    "BlendFunc", "FntFile", "Text", "FontTTF", "IntegerLabeled", "Block", "Animation", "CCBFile", "String",
    "BlockCCControl", "FloatScale"};
const int kTypeCount = 27;

enum Type {
    kPosition = 0,
    kSize,
    kPoint,
    kPointLock,
    kScaleLock,
    kDegrees,
    kInteger,
    kFloat,
    kFloatVar,
    kCheck,
    kSpriteFrame,
    kTexture,
    kByte,
    kColor3,
    kColor4FVar,
    kFlip,
    kBlendFunc,
    kFntFile,
    kText,
    kFontTTF,
    kIntegerLabeled,
    kBlock,
    kAnimation,
    kCCBFile,
    kString,
    kBlockCCControl,
    kFloatScale,
};

const char* const kEasingNames[] = {"instant", "linear", "in", "out", "inOut", "elasticIn", "elasticOut",
    "elasticInOut", "bounceIn", "bounceOut", "bounceInOut", "backIn", "backOut", "backInOut"};

bool hexBytes(const std::string& text, Bytes* out)
{
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned int byte = 0;
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1])) ||
            std::sscanf(digits.c_str() + i, "%2x", &byte) != 1)
            return false;
        out->push_back(static_cast<std::uint8_t>(byte));
    }
    return true;
}

class Encoder {
public:
    bool encode(const std::string& json, Bytes* out);
    std::string error;

private:
    bool fail(const std::string& path, const std::string& message)
    {
        if (error.empty())
            error = (path.empty() ? std::string("description") : path) + ": " + message;
        return false;
    }

    std::uint64_t intern(const std::string& text);
    bool string(const Value& value, const std::string& path, std::uint64_t* index);
    bool number(const Value& value, const std::string& path, double* out);
    bool integer(const Value& value, const std::string& path, std::int64_t* out);
    bool floatItem(const Value& value, const std::string& path);
    bool floats(const Value& value, const std::string& path, size_t count);
    bool bytesItem(const Value& value, const std::string& path, size_t count);
    bool boolItem(const Value& value, const std::string& path);
    bool stringPair(const Value& value, const char* first, const char* second, const std::string& path);
    bool typeOf(const Value& value, const std::string& path, int* type);
    bool targetKind(const Value& value, const std::string& path);
    bool optionalUInt(const Value& object, const char* key, const std::string& path, std::uint64_t fallback);

    bool sequences(const Value& document);
    bool node(const Value& node, const std::string& path, int depth);
    bool property(const Value& property, const std::string& path);
    bool propertyValue(int type, const Value& property, const std::string& path);
    bool keyframe(const Value& keyframe, int type, const std::string& path);

    std::vector<std::string> m_table;
    std::map<std::string, std::uint64_t> m_index;
    BitWriter m_body;
    bool m_rawFloats = false;
};

std::uint64_t Encoder::intern(const std::string& text)
{
    const auto found = m_index.find(text);
    if (found != m_index.end())
        return found->second;
    const std::uint64_t index = m_table.size();
    m_table.push_back(text);
    m_index.emplace(text, index);
    return index;
}

bool Encoder::string(const Value& value, const std::string& path, std::uint64_t* index)
{
    if (value.IsString()) {
        *index = intern(std::string(value.GetString(), value.GetStringLength()));
        return true;
    }
    // {"index": N} writes a string reference as it stands, in the table or not.
    if (value.IsObject() && value.HasMember("index") && value["index"].IsUint64()) {
        *index = value["index"].GetUint64();
        return true;
    }
    return fail(path, "expected a string");
}

bool Encoder::number(const Value& value, const std::string& path, double* out)
{
    if (!value.IsNumber())
        return fail(path, "expected a number");
    *out = value.GetDouble();
    return true;
}

bool Encoder::integer(const Value& value, const std::string& path, std::int64_t* out)
{
    if (value.IsInt64()) {
        *out = value.GetInt64();
        return true;
    }
    if (value.IsDouble() && std::floor(value.GetDouble()) == value.GetDouble() &&
        std::fabs(value.GetDouble()) < 9e18) {
        *out = static_cast<std::int64_t>(value.GetDouble());
        return true;
    }
    return fail(path, "expected a whole number");
}

bool Encoder::floatItem(const Value& value, const std::string& path)
{
    double number = 0;
    if (!this->number(value, path, &number))
        return false;
    m_body.writeFloat(static_cast<float>(number), m_rawFloats);
    return true;
}

bool Encoder::floats(const Value& value, const std::string& path, size_t count)
{
    if (count == 1 && value.IsNumber())
        return floatItem(value, path);
    if (!value.IsArray() || value.Size() != count)
        return fail(path, "expected " + std::to_string(count) + " numbers");
    for (rapidjson::SizeType i = 0; i < count; ++i)
        if (!floatItem(value[i], path + "[" + std::to_string(i) + "]"))
            return false;
    return true;
}

bool Encoder::bytesItem(const Value& value, const std::string& path, size_t count)
{
    if (!value.IsArray() || value.Size() != count)
        return fail(path, "expected " + std::to_string(count) + " bytes");
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!value[i].IsUint() || value[i].GetUint() > 255)
            return fail(path + "[" + std::to_string(i) + "]", "expected a byte (0 to 255)");
        m_body.writeByte(static_cast<std::uint8_t>(value[i].GetUint()));
    }
    return true;
}

bool Encoder::boolItem(const Value& value, const std::string& path)
{
    if (value.IsBool()) {
        m_body.writeBool(value.GetBool());
        return true;
    }
    // A number writes that byte, for flags stored as other non-zero values.
    if (value.IsUint() && value.GetUint() <= 255) {
        m_body.writeByte(static_cast<std::uint8_t>(value.GetUint()));
        return true;
    }
    return fail(path, "expected true or false");
}

// Two string references from {"<first>": .., "<second>": ..} or a two-item array.
bool Encoder::stringPair(const Value& value, const char* first, const char* second, const std::string& path)
{
    std::uint64_t a = 0, b = 0;
    if (value.IsArray() && value.Size() == 2) {
        if (!string(value[0], path + "[0]", &a) || !string(value[1], path + "[1]", &b))
            return false;
    } else if (value.IsObject() && value.HasMember(first) && value.HasMember(second)) {
        if (!string(value[first], path + "." + first, &a) || !string(value[second], path + "." + second, &b))
            return false;
    } else {
        return fail(path, std::string("expected {\"") + first + "\", \"" + second + "\"} or two strings");
    }
    m_body.writeUInt(a);
    m_body.writeUInt(b);
    return true;
}

bool Encoder::typeOf(const Value& value, const std::string& path, int* type)
{
    if (value.IsUint()) {
        *type = static_cast<int>(value.GetUint());
        return true;
    }
    if (value.IsString()) {
        for (int i = 0; i < kTypeCount; ++i) {
            if (std::strcmp(value.GetString(), kTypeNames[i]) == 0) {
                *type = i;
                return true;
            }
        }
    }
    return fail(path, "unknown property type (a name such as \"Position\" or a type id)");
}

bool Encoder::targetKind(const Value& value, const std::string& path)
{
    if (value.IsUint()) {
        m_body.writeUInt(value.GetUint());
        return true;
    }
    if (value.IsString()) {
        const std::string text = value.GetString();
        if (text == "none" || text == "root" || text == "owner") {
            m_body.writeUInt(text == "none" ? 0 : text == "root" ? 1 : 2);
            return true;
        }
    }
    return fail(path, "expected \"none\", \"root\", \"owner\" or a number");
}

bool Encoder::optionalUInt(
    const Value& object, const char* key, const std::string& path, std::uint64_t fallback)
{
    if (!object.HasMember(key)) {
        m_body.writeUInt(fallback);
        return true;
    }
    if (!object[key].IsUint64())
        return fail(path + "." + key, "expected a whole number of 0 or more");
    m_body.writeUInt(object[key].GetUint64());
    return true;
}

bool Encoder::sequences(const Value& document)
{
    if (!document.HasMember("sequences")) {
        m_body.writeUInt(0);
    } else {
        const Value& list = document["sequences"];
        if (!list.IsArray())
            return fail("sequences", "expected an array");
        m_body.writeUInt(list.Size());
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            const std::string path = "sequences[" + std::to_string(i) + "]";
            const Value& sequence = list[i];
            if (!sequence.IsObject() || !sequence.HasMember("name"))
                return fail(path, "expected an object with \"name\"");
            if (sequence.HasMember("duration")) {
                if (!floatItem(sequence["duration"], path + ".duration"))
                    return false;
            } else {
                m_body.writeFloat(0);
            }
            std::uint64_t name = 0;
            if (!string(sequence["name"], path + ".name", &name))
                return false;
            m_body.writeUInt(name);
            if (!optionalUInt(sequence, "id", path, i))
                return false;
            std::int64_t chained = -1;
            if (sequence.HasMember("chained") && !integer(sequence["chained"], path + ".chained", &chained))
                return false;
            m_body.writeInt(chained);
        }
    }
    std::int64_t autoPlay = -1;
    if (document.HasMember("autoPlay") && !integer(document["autoPlay"], "autoPlay", &autoPlay))
        return false;
    m_body.writeInt(autoPlay);
    return true;
}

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
            return fail(path + ".easing", "expected an easing name or a number of 0 or more");
        }
    }
    m_body.writeUInt(static_cast<std::uint64_t>(easing));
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
    switch (type) {
    case kPosition:
    case kScaleLock:
        return hasValue ? floats(keyframe["value"], valuePath, 2) : fail(valuePath, "missing");
    case kDegrees:
        return hasValue ? floats(keyframe["value"], valuePath, 1) : fail(valuePath, "missing");
    case kCheck:
        return hasValue ? boolItem(keyframe["value"], valuePath) : fail(valuePath, "missing");
    case kByte:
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

bool Encoder::propertyValue(int type, const Value& property, const std::string& path)
{
    const std::string valuePath = path + ".value";
    if (!property.HasMember("value"))
        return fail(valuePath, "missing");
    const Value& value = property["value"];
    switch (type) {
    case kPosition:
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
        if (!value.IsArray() || value.Size() != 2)
            return fail(valuePath, "expected two flags");
        return boolItem(value[0], valuePath + "[0]") && boolItem(value[1], valuePath + "[1]");
    case kBlendFunc:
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
            m_body.writeUInt(2);
        }
        return type == kBlock || optionalUInt(value, "events", valuePath, 0);
    }
    default:
        return fail(
            path + ".type", "type " + std::to_string(type) + " has no value encoding; give \"raw\" bytes");
    }
}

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
    m_body.writeByte(static_cast<std::uint8_t>(platform));
    if (property.HasMember("raw")) {
        Bytes raw;
        if (!property["raw"].IsString() || !hexBytes(property["raw"].GetString(), &raw))
            return fail(path + ".raw", "expected hexadecimal bytes");
        m_body.writeBytes(raw);
        return true;
    }
    return propertyValue(type, property, path);
}

bool Encoder::node(const Value& node, const std::string& path, int depth)
{
    if (depth > 10000)
        return fail(path, "nodes nested too deep");
    if (!node.IsObject() || !node.HasMember("class"))
        return fail(path, "expected a node object with \"class\"");
    std::uint64_t className = 0;
    if (!string(node["class"], path + ".class", &className))
        return false;
    m_body.writeUInt(className);

    std::uint64_t assign = node.HasMember("member") ? 2 : 0;
    if (node.HasMember("assign")) {
        const Value& a = node["assign"];
        if (a.IsString() && std::strcmp(a.GetString(), "none") == 0)
            assign = 0;
        else if (a.IsString() && std::strcmp(a.GetString(), "root") == 0)
            assign = 1;
        else if (a.IsString() && std::strcmp(a.GetString(), "owner") == 0)
            assign = 2;
        else if (a.IsUint())
            assign = a.GetUint();
        else
            return fail(path + ".assign", "expected \"none\", \"root\", \"owner\" or a number");
    }
    m_body.writeUInt(assign);
    if (assign != 0) {
        if (!node.HasMember("member"))
            return fail(path, "\"assign\" needs a \"member\" name");
        std::uint64_t member = 0;
        if (!string(node["member"], path + ".member", &member))
            return false;
        m_body.writeUInt(member);
    }

    if (node.HasMember("timelines")) {
        const Value& timelines = node["timelines"];
        if (!timelines.IsArray())
            return fail(path + ".timelines", "expected an array");
        m_body.writeUInt(timelines.Size());
        for (rapidjson::SizeType i = 0; i < timelines.Size(); ++i) {
            const std::string tpath = path + ".timelines[" + std::to_string(i) + "]";
            const Value& timeline = timelines[i];
            if (!timeline.IsObject() || !timeline.HasMember("properties") ||
                !timeline["properties"].IsArray())
                return fail(tpath, "expected {\"sequence\", \"properties\": [...]}");
            if (!optionalUInt(timeline, "sequence", tpath, 0))
                return false;
            const Value& properties = timeline["properties"];
            m_body.writeUInt(properties.Size());
            for (rapidjson::SizeType j = 0; j < properties.Size(); ++j) {
                const std::string ppath = tpath + ".properties[" + std::to_string(j) + "]";
                const Value& animated = properties[j];
                if (!animated.IsObject() || !animated.HasMember("name") || !animated.HasMember("type"))
                    return fail(ppath, "expected an object with \"name\", \"type\" and \"keyframes\"");
                std::uint64_t name = 0;
                int type = 0;
                if (!string(animated["name"], ppath + ".name", &name) ||
                    !typeOf(animated["type"], ppath + ".type", &type))
                    return false;
                m_body.writeUInt(name);
                m_body.writeUInt(static_cast<std::uint64_t>(type));
                if (!animated.HasMember("keyframes") || !animated["keyframes"].IsArray())
                    return fail(ppath + ".keyframes", "expected an array");
                const Value& keyframes = animated["keyframes"];
                m_body.writeUInt(keyframes.Size());
                for (rapidjson::SizeType k = 0; k < keyframes.Size(); ++k)
                    if (!keyframe(keyframes[k], type, ppath + ".keyframes[" + std::to_string(k) + "]"))
                        return false;
            }
        }
    } else {
        m_body.writeUInt(0);
    }

    static const Value kEmpty(rapidjson::kArrayType);
    const Value& regular = node.HasMember("properties") ? node["properties"] : kEmpty;
    const Value& extra = node.HasMember("extraProperties") ? node["extraProperties"] : kEmpty;
    if (!regular.IsArray())
        return fail(path + ".properties", "expected an array");
    if (!extra.IsArray())
        return fail(path + ".extraProperties", "expected an array");
    m_body.writeUInt(regular.Size());
    m_body.writeUInt(extra.Size());
    for (rapidjson::SizeType i = 0; i < regular.Size(); ++i)
        if (!property(regular[i], path + ".properties[" + std::to_string(i) + "]"))
            return false;
    for (rapidjson::SizeType i = 0; i < extra.Size(); ++i)
        if (!property(extra[i], path + ".extraProperties[" + std::to_string(i) + "]"))
            return false;

    const Value& children = node.HasMember("children") ? node["children"] : kEmpty;
    if (!children.IsArray())
        return fail(path + ".children", "expected an array");
    m_body.writeUInt(children.Size());
    for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
        if (!this->node(children[i], path + ".children[" + std::to_string(i) + "]", depth + 1))
            return false;
    return true;
}

bool Encoder::encode(const std::string& json, Bytes* out)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError())
        return fail("JSON",
            std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset " +
                std::to_string(document.GetErrorOffset()));
    if (!document.IsObject() || !document.HasMember("root"))
        return fail("", "expected an object with \"root\"");

    if (document.HasMember("floats")) {
        const Value& floats = document["floats"];
        if (!floats.IsString() ||
            (std::strcmp(floats.GetString(), "raw") && std::strcmp(floats.GetString(), "compact")))
            return fail("floats", "expected \"compact\" or \"raw\"");
        m_rawFloats = std::strcmp(floats.GetString(), "raw") == 0;
    }
    if (document.HasMember("strings")) {
        const Value& strings = document["strings"];
        if (!strings.IsArray())
            return fail("strings", "expected an array of strings");
        for (rapidjson::SizeType i = 0; i < strings.Size(); ++i) {
            if (!strings[i].IsString())
                return fail("strings[" + std::to_string(i) + "]", "expected a string");
            intern(std::string(strings[i].GetString(), strings[i].GetStringLength()));
        }
    }
    if (!sequences(document) || !node(document["root"], "root", 0))
        return false;

    BitWriter file;
    Bytes magic = {'i', 'b', 'c', 'c'};
    if (document.HasMember("magic")) {
        const Value& m = document["magic"];
        if (m.IsString()) {
            magic.assign(m.GetString(), m.GetString() + m.GetStringLength());
        } else if (m.IsArray()) {
            magic.clear();
            for (rapidjson::SizeType i = 0; i < m.Size(); ++i) {
                if (!m[i].IsUint() || m[i].GetUint() > 255)
                    return fail("magic", "expected a text or an array of bytes");
                magic.push_back(static_cast<std::uint8_t>(m[i].GetUint()));
            }
        } else {
            return fail("magic", "expected a text or an array of bytes");
        }
    }
    file.writeBytes(magic);
    std::uint64_t version = 3;
    if (document.HasMember("version")) {
        if (!document["version"].IsUint64())
            return fail("version", "expected a whole number of 0 or more");
        version = document["version"].GetUint64();
    }
    file.writeUInt(version);
    file.writeUInt(m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i) {
        const std::string& text = m_table[i];
        if (text.size() > 0xFFFF)
            return fail(
                "strings", "a string of " + std::to_string(text.size()) + " bytes is longer than 65535");
        file.writeByte(static_cast<std::uint8_t>(text.size() >> 8));
        file.writeByte(static_cast<std::uint8_t>(text.size() & 0xFF));
        file.writeBytes(Bytes(text.begin(), text.end()));
    }
    file.writeBytes(m_body.bytes());

    *out = file.bytes();
    if (document.HasMember("append")) {
        Bytes extra;
        if (!document["append"].IsString() || !hexBytes(document["append"].GetString(), &extra))
            return fail("append", "expected hexadecimal bytes");
        out->insert(out->end(), extra.begin(), extra.end());
    }
    if (document.HasMember("truncateAt")) {
        if (!document["truncateAt"].IsUint64())
            return fail("truncateAt", "expected a byte count");
        if (document["truncateAt"].GetUint64() < out->size())
            out->resize(document["truncateAt"].GetUint64());
    }
    return true;
}

}  // namespace

bool encodeLayout(const std::string& json, Bytes* out, std::string* error)
{
    Encoder encoder;
    Bytes bytes;
    if (!encoder.encode(json, &bytes)) {
        if (error)
            *error = encoder.error;
        return false;
    }
    if (out)
        *out = std::move(bytes);
    return true;
}

bool writeLayoutFile(const std::string& json, const std::string& path, std::string* error)
{
    Bytes bytes;
    if (!encodeLayout(json, &bytes, error))
        return false;
    std::error_code code;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), code);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.flush();
        if (!stream) {
            if (error)
                *error = "cannot write " + temporary;
            std::filesystem::remove(temporary, code);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, code);
    if (code) {
        if (error)
            *error = "cannot rename " + temporary + " to " + path + ": " + code.message();
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

}  // namespace layoutwriter
