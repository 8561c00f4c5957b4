#pragma once
// The layout description's encoder, whose work LayoutEncoder.cpp (the
// description's strings, numbers, sequences and node tree) and
// LayoutProperties.cpp (a node's properties and their keyframes) share;
// encodeLayout (LayoutWriter.h) is its one user.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tools/layout/LayoutWriter.h"

namespace layoutwriter {

using rapidjson::Value;

// The property types, in the order the format numbers them.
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

// The bytes written as the hex digits of `text` (white space between them
// left out); false on anything else.
bool hexBytes(const std::string& text, Bytes* out);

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

}  // namespace layoutwriter
