// The layout description's encoder: its strings, numbers and flags, its
// sequences and its node tree, and the file's head; a node's properties are
// LayoutProperties.cpp's.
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

// Turns a JSON layout into a binary file in two stages. The walk over the sequences and the node
// tree writes to m_body and, on the way, collects strings into m_table, where each is referred to
// by its index. Only then does encode write the head, the finished table and the body, since the
// table's size and contents aren't known before the walk ends. The value helpers check one JSON
// value, write or return it, and report a mismatch through fail with the JSON path, which ends the
// encoding. encode clears none of the shared state, so an Encoder serves one document.
const char* const kTypeNames[] = {"Position", "Size", "Point", "PointLock", "ScaleLock", "Degrees", "Integer",
    "Float", "FloatVar", "Check", "SpriteFrame", "Texture", "Byte", "Color3", "Color4FVar", "Flip",
    "BlendFunc", "FntFile", "Text", "FontTTF", "IntegerLabeled", "Block", "Animation", "CCBFile", "String",
    "BlockCCControl", "FloatScale"};
// A name's position in kTypeNames is the type id typeOf returns and node writes, so the order is
// part of the format: "Position" is 0, "Degrees" 5, "FloatScale" 26. This count has to grow with
// the array, or typeOf won't find the names added at its end.
const int kTypeCount = 27;

}  // namespace

// Whitespace is dropped before the digits are paired, so "0a 1B" and "0 a1 b" both give the bytes
// 0a and 1b, and an empty text gives no bytes and true. An odd number of digits fails before `out`
// is touched; a bad digit fails with the earlier pairs already in it.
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
        // Both characters are tested because sscanf alone is too lenient: "%2x" would read "1g" as
        // 1 and "+5" as 5.
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1])) ||
            std::sscanf(digits.c_str() + i, "%2x", &byte) != 1)
            return false;
        out->push_back(static_cast<std::uint8_t>(byte));
    }
    return true;
}

// Returns the text's index in m_table, adding it at the end when it is new. With "a" and "b" in
// the table, "c" gets 2, and asking for "c" again gives 2 without a second entry. m_index mirrors
// m_table, so an entry must be added to both.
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

// Yields an index and leaves writing it to the caller, which lets stringPair check two values
// before writing either. The explicit length keeps a string with a zero byte inside it whole.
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
    // Accepts a whole number spelled as a decimal: 3.0 gives 3, while 3.5 is refused. The bound
    // lies just under 2^63 (about 9.22e18), past which the cast to a 64-bit integer would be
    // undefined.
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
    // The form of each float follows m_rawFloats, which is why encode reads "floats" before
    // anything goes into the body.
    m_body.writeFloat(static_cast<float>(number), m_rawFloats);
    return true;
}

bool Encoder::floats(const Value& value, const std::string& path, size_t count)
{
    // A single value may be given bare: for a count of 1, both 2.5 and [2.5] are accepted. Larger
    // counts need an array of exactly that size.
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
    // Bytes go out as they are checked, so a bad item leaves the earlier ones in m_body; the false
    // result has to stop the encoding.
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
    // Both references are resolved before either is written, so a bad second string leaves no lone
    // first index in m_body.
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

// A name is looked up by exact, case-sensitive match, while a number passes through without being
// compared with kTypeCount, so ids without a name here can still be written.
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
            // The same three codes as a node's "assign" in node(); the two places must agree.
            m_body.writeUInt(text == "none" ? 0 : text == "root" ? 1 : 2);
            return true;
        }
    }
    return fail(path, "expected \"none\", \"root\", \"owner\" or a number");
}

// A missing key still writes a value, so the field keeps its place in the body. A key that is
// present with the wrong type is an error and doesn't fall back.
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
        // Only the count is written for a missing list; the autoPlay number below follows in
        // either case.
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
                // The duration comes before the name in the body, whatever the order of the keys
                // in the JSON.
                m_body.writeFloat(0);
            }
            std::uint64_t name = 0;
            if (!string(sequence["name"], path + ".name", &name))
                return false;
            m_body.writeUInt(name);
            // Without an "id" a sequence takes its position in the list, so the third one gets 2.
            if (!optionalUInt(sequence, "id", path, i))
                return false;
            // -1 stands for no chained sequence, so this field is written signed, unlike the id
            // before it.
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

// Writes one node depth first: class, assignment, timelines, both property counts, the properties,
// then the child count and each child in full by recursion. Values carry no key names in the body,
// so this order is the format and can't be changed here alone.
bool Encoder::node(const Value& node, const std::string& path, int depth)
{
    // Bounds the recursion, and with it the stack a deeply nested description can use. The root is
    // depth 0.
    if (depth > 10000)
        return fail(path, "nodes nested too deep");
    if (!node.IsObject() || !node.HasMember("class"))
        return fail(path, "expected a node object with \"class\"");
    std::uint64_t className = 0;
    if (!string(node["class"], path + ".class", &className))
        return false;
    m_body.writeUInt(className);

    // A node with a "member" is assigned to the owner (2) unless "assign" says otherwise; without
    // one the default is none (0).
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
    // The member's name is written only for a non-zero assignment. With "assign": "none" a
    // "member" in the JSON is left out of the body and never enters the string table.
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
            // The default is sequence 0 and not the timeline's position, so a second timeline has
            // to name its sequence.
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
                // The property's type is written once, ahead of its keyframes, and handed to
                // keyframe for each of them.
                for (rapidjson::SizeType k = 0; k < keyframes.Size(); ++k)
                    if (!keyframe(keyframes[k], type, ppath + ".keyframes[" + std::to_string(k) + "]"))
                        return false;
            }
        }
    } else {
        m_body.writeUInt(0);
    }

    // Stands in for a missing list, so an absent key and an empty array encode alike. The
    // references below bind to it or to the document's own value without a copy.
    static const Value kEmpty(rapidjson::kArrayType);
    const Value& regular = node.HasMember("properties") ? node["properties"] : kEmpty;
    const Value& extra = node.HasMember("extraProperties") ? node["extraProperties"] : kEmpty;
    if (!regular.IsArray())
        return fail(path + ".properties", "expected an array");
    if (!extra.IsArray())
        return fail(path + ".extraProperties", "expected an array");
    // Both counts precede both lists: 3 properties and 1 extra are written as 3, 1, then the four
    // properties. That is why both values are checked to be arrays first.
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
    // The parameter `node` hides the method of the same name, hence `this->`.
    for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
        if (!this->node(children[i], path + ".children[" + std::to_string(i) + "]", depth + 1))
            return false;
    return true;
}

// `out` is assigned only once the head, table and body are complete, so an earlier error leaves it
// as it was. An error in "append" or "truncateAt" comes after that and leaves the file's bytes in
// it.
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
    // Interning these first fixes their indexes whatever the walk meets: ["x", "y"] get 0 and 1. A
    // repeated string takes no new slot, so in ["x", "x", "y"] "y" is 1. Strings listed but not
    // used by the layout are written too.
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
    // Sequences go first, both because their bytes precede the root node in the body and because
    // their names then take the lower free indexes in the table.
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
    // Has to follow the walk above, which may still add strings.
    file.writeUInt(m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i) {
        const std::string& text = m_table[i];
        // The length is stored in two bytes, high byte first: 300 is written as 1, 44. A longer
        // text wouldn't fit, so it is refused and not cut.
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
    // Applied last, so it cuts appended bytes as well: 100 bytes with 4 appended and "truncateAt"
    // 102 keep 2 of the 4. A count at or past the end changes nothing; the file is never padded.
    if (document.HasMember("truncateAt")) {
        if (!document["truncateAt"].IsUint64())
            return fail("truncateAt", "expected a byte count");
        if (document["truncateAt"].GetUint64() < out->size())
            out->resize(document["truncateAt"].GetUint64());
    }
    return true;
}

}  // namespace layoutwriter
