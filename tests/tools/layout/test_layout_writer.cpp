// The layout writer: its primitive encodings pinned to the format's own
// example bytes, whole documents byte for byte, the string table, the hooks
// for broken files, the errors it names and the vm-layout command.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "tools/fixtures/Files.h"
#include "tools/layout/LayoutWriter.h"

using layoutwriter::BitWriter;
using layoutwriter::Bytes;

namespace {

// Lets an expected file be spelled out field by field, with the groups joined in the order given
// and nothing put between them.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gives the characters alone, with no length and no terminator, so a test that expects a stored
// string writes the two length bytes itself.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Encodes a description that must be valid. A refusal fails the calling test with the encoder's
// message, but the test goes on, since the check is an EXPECT.
Bytes encode(const std::string& json)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(layoutwriter::encodeLayout(json, &bytes, &error)) << error;
    return bytes;
}

// Each case writes to a fresh writer, so its expected bytes start on a byte boundary and owe
// nothing to the case before.
TEST(LayoutWriterPrimitives, PackedNumbersAndFloatsAreTheFormatsBytes)
{
    struct Case {
        const char* what;
        std::function<void(BitWriter&)> write;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"unsigned 0 1 2 3 5",
            [](BitWriter& w) {
                // The packed number is v + 1: one zero for each bit below its highest, a marker
                // bit, then those lower bits. Bytes fill from their lowest bit. For 5, 6 = 0b110
                // gives the bits 0, 0, 1, 1, 0, which is 0x0C.
                for (uint64_t v : {0, 1, 2, 3, 5})
                    w.writeUInt(v);
            },
            {0x01, 0x02, 0x06, 0x04, 0x0C}},
        {"signed 0 -1 1 -2 -3",
            [](BitWriter& w) {
                // Signed numbers share the unsigned bit pattern: n from zero up is packed as 2n +
                // 1 and a negative n as -2n. So 0, -1, 1, -2, -3 become 1, 2, 3, 4, 6, and the
                // bytes match the case above.
                for (int64_t v : {0, -1, 1, -2, -3})
                    w.writeInt(v);
            },
            {0x01, 0x02, 0x06, 0x04, 0x0C}},
        // 11 = 0b1011: three zeros, the marker, then 0, 1, 1 most significant first.
        {"unsigned 10", [](BitWriter& w) { w.writeUInt(10); }, {0x68}},
        // 256: eight zeros, the marker in the next byte, eight value bits after it.
        {"unsigned 255 spans three bytes", [](BitWriter& w) { w.writeUInt(255); }, {0x00, 0x01, 0x00}},
        {"float -3", [](BitWriter& w) { w.writeFloat(-3.0f); }, {0x04, 0x0C}},
        {"raw float 1", [](BitWriter& w) { w.writeFloat(1.0f, true); }, {0x05, 0x00, 0x00, 0x80, 0x3F}},
        {"raw float with kind 9", [](BitWriter& w) { w.writeFloat(1.0f, true, 9); },
            {0x09, 0x00, 0x00, 0x80, 0x3F}},
        {"short floats",
            [](BitWriter& w) {
                // These four values are a kind byte alone, 0 to 3 in this order. The neighbouring
                // cases show the longer forms: -3 is kind 4 and a packed signed number, while 0.25
                // is kind 5 and the four bytes of the float, lowest first. Asking for raw skips
                // the short forms, even for 1.
                for (float f : {0.0f, 1.0f, -1.0f, 0.5f})
                    w.writeFloat(f);
            },
            {0x00, 0x01, 0x02, 0x03}},
        {"fraction as raw", [](BitWriter& w) { w.writeFloat(0.25f); }, {0x05, 0x00, 0x00, 0x80, 0x3E}},
        {"bits from the lowest, then a byte",
            [](BitWriter& w) {
                // The bits 1, 0, 1 fill the lowest places and make 0x05. The byte after them
                // starts a new byte instead of using the five places left.
                w.writeBit(true);
                w.writeBit(false);
                w.writeBit(true);
                w.writeByte(0xAA);
            },
            {0x05, 0xAA}},
        {"every packed number ends on a byte boundary",
            [](BitWriter& w) {
                // A packed 0 is a single 1 bit, so without the step to the next byte the two zeros
                // would share one byte, 0x03.
                w.writeUInt(0);
                w.writeUInt(0);
                w.writeInt(-1);
            },
            {0x01, 0x01, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.bytes(), c.expected);
    }
}

TEST(LayoutWriterDocument, SmallestFileByteForByte)
{
    // After the magic, 0x04 is the version, a packed 3, and 0x02 is a packed count of one string.
    // The string's length, 0x00 0x06, is not packed: it takes two bytes, high byte first.
    const Bytes expected = concat({text("ibcc"), {0x04}, {0x02, 0x00, 0x06}, text("CCNode"),
        {0x01, 0x02},  // no sequences, auto-play -1
        {0x01, 0x01, 0x01, 0x01, 0x01,
            0x01}});  // class 0, no member, timelines, properties, extras, children
    EXPECT_EQ(encode(R"({"root": {"class": "CCNode"}})"), expected);
}

TEST(LayoutWriterDocument, StringsAreWrittenOnceInOrderOfFirstUseAfterTheGivenOnes)
{
    // "strings" come first; "A" is used by a sequence, a class and a property
    // name but stored once.
    const Bytes bytes = encode(R"({
        "strings": ["first"],
        "sequences": [{"name": "A", "id": 2, "duration": 1.5, "chained": -1}],
        "autoPlay": 2,
        "root": {"class": "A", "member": "m",
                 "properties": [{"type": "Text", "name": "A", "value": "first", "platform": 1}]}})");
    // Strings are referred to by their place in the table, packed as unsigned: "first" is 0, "A"
    // is 1 and "m" is 2. The description gives a member without "assign", and the writer then
    // stores 2, the owner. The platform is a plain byte, so 1 stays 0x01 where a packed 1 would be
    // 0x02.
    const Bytes expected = concat({text("ibcc"), {0x04}, {0x04},  // three strings
        {0x00, 0x05}, text("first"), {0x00, 0x01}, text("A"), {0x00, 0x01}, text("m"),
        {0x02},  // one sequence
        {0x05, 0x00, 0x00, 0xC0, 0x3F}, {0x02}, {0x06}, {0x02},  // 1.5, name 1, id 2, chained -1
        {0x14},  // auto-play 2 (signed)
        {0x02}, {0x06}, {0x06},  // class 1, owner, member 2
        {0x01}, {0x02}, {0x01},  // no timelines, one property, no extras
        {0x90, 0x01}, {0x02}, {0x01}, {0x01},  // type 18, name 1, platform 1, value "first" (0)
        {0x01}});
    EXPECT_EQ(bytes, expected);
}

TEST(LayoutWriterDocument, KeyframesWriteTheirOptionOnlyForEasingsTwoToSeven)
{
    // Only the keyframe list varies between calls; the string table and everything else before the
    // list stay the same, which is what lets the tests below cut at a fixed offset.
    const auto withKeyframes = [](const std::string& keyframes) {
        return encode(R"({"root": {"class": "N", "timelines": [{"sequence": 0, "properties": [
            {"name": "rotation", "type": "Degrees", "keyframes": [)" +
            keyframes + R"(]}]}]}})");
    };
    // The keyframe sits before the last three bytes (property counts and children).
    const size_t start = withKeyframes("").size() - 3;
    // Cuts one keyframe out of the whole file. The offset measured with an empty list still fits
    // because the keyframe counts 0 and 1 each pack into one byte, 0x01 and 0x02. It holds for a
    // single keyframe whose strings add nothing to the table.
    const auto keyframeBytes = [&](const std::string& keyframe) {
        const Bytes bytes = withKeyframes(keyframe);
        return Bytes(bytes.begin() + static_cast<long>(start), bytes.end() - 3);
    };
    // 90 is kind 4 and the signed 90 (181: seven zeros, the marker, 0110101).
    EXPECT_EQ(keyframeBytes(R"({"time": 0, "easing": "linear", "value": 90})"),
        (Bytes {0x00, 0x02, 0x04, 0x80, 0x56}));
    // The bytes are time 1, easing 5 (packed 6, 0x0C), the option 0.5 as float kind 3, and the
    // value 1.
    EXPECT_EQ(keyframeBytes(R"({"time": 1, "easing": 5, "option": 0.5, "value": 1})"),
        (Bytes {0x01, 0x0C, 0x03, 0x01}));
    // 0x48 is the packed 8, just past the range that carries an option, so the 0.5 given here is
    // dropped and the value follows the easing directly.
    EXPECT_EQ(keyframeBytes(R"({"time": 1, "easing": "bounceIn", "option": 0.5, "value": 1})"),
        (Bytes {0x01, 0x48, 0x01}));
}

TEST(LayoutWriterDocument, HooksForBrokenFiles)
{
    const std::string root = R"("root": {"class": "CCNode"})";
    const Bytes wrongMagic = encode("{\"magic\": \"ccbi\", " + root + "}");
    EXPECT_EQ(Bytes(wrongMagic.begin(), wrongMagic.begin() + 4), text("ccbi"));
    // A magic given as numbers is written as it stands, without padding to four bytes, so the
    // version follows at offset 2.
    const Bytes byteMagic = encode("{\"magic\": [1, 2], " + root + "}");
    EXPECT_EQ(Bytes(byteMagic.begin(), byteMagic.begin() + 3), (Bytes {1, 2, 0x04}));
    // With the usual four-byte magic the version sits at offset 4, and 0x06 is the packed 2.
    const Bytes version2 = encode("{\"version\": 2, " + root + "}");
    EXPECT_EQ(version2[4], 0x06);
    const Bytes whole = encode("{" + root + "}");
    // Seven bytes are the magic, the version, the string count and the first half of the string's
    // length, so the file ends in the middle of a field.
    const Bytes cut = encode("{\"truncateAt\": 7, " + root + "}");
    EXPECT_EQ(cut, Bytes(whole.begin(), whole.begin() + 7));
    // The appended bytes are given in hex; the space between the groups is skipped.
    const Bytes longer = encode("{\"append\": \"dead beef\", " + root + "}");
    EXPECT_EQ(Bytes(longer.end() - 4, longer.end()), (Bytes {0xDE, 0xAD, 0xBE, 0xEF}));

    // An unknown type id with raw value bytes, and a string index beyond the table.
    const Bytes raw = encode(R"({"root": {"class": "N", "properties": [
        {"type": 99, "name": {"index": 40}, "platform": 0, "raw": "0102"}]}})");
    // 99 and 40 take two bytes each; then the platform byte, the raw bytes and no children.
    const Bytes tail = {0xC0, 0x04, 0xA0, 0x04, 0x00, 0x01, 0x02, 0x01};
    EXPECT_EQ(Bytes(raw.end() - static_cast<long>(tail.size()), raw.end()), tail);
}

// The expected text is only a part of the message, so the wording may change as long as the path
// to the faulty entry, or the word named here, stays in it. Indices in the paths count from 0: the
// 300 in the colour, too large for its component, is value[2].
TEST(LayoutWriterDocument, ErrorsNameThePlaceInTheDescription)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"{", "JSON"},
        {R"({"sequences": []})", "\"root\""},
        {R"({"root": {"class": "N", "properties": [{"type": "Nothing", "name": "x", "value": 1}]}})",
            "root.properties[0].type"},
        {R"({"root": {"class": "N", "properties": [{"type": "Position", "name": "p"}]}})",
            "root.properties[0].value"},
        {R"({"root": {"class": "N", "children": [{"class": "M", "properties": [
            {"type": "Color3", "name": "color", "value": [1, 2, 300]}]}]}})",
            "root.children[0].properties[0].value[2]"},
        {R"({"root": {"class": "N", "properties": [{"type": 40, "name": "x", "value": 1}]}})", "raw"},
        {R"({"root": {"class": "N", "assign": "owner"}})", "member"},
        {R"({"root": {"class": "N", "timelines": [{"properties": [{"name": "p", "type": "Position",
            "keyframes": [{"easing": "sideways"}]}]}]}})",
            "root.timelines[0].properties[0].keyframes[0].easing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        Bytes bytes;
        EXPECT_FALSE(layoutwriter::encodeLayout(c.json, &bytes, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The tool's error output is dropped, so the tests judge it by its exit status and the files it
// leaves.
int runTool(const std::string& arguments)
{
    return vmtest::runCommand(VM_BINARY_DIR "/tools/layout/vm-layout " + arguments + " 2>/dev/null");
}

// The statuses pinned here are 0 for a written file, 1 for a description that cannot be encoded
// and 2 for a call without arguments.
TEST(VmLayoutCommand, WritesTheLibrarysBytesAndNothingOnAnError)
{
    fixtures::TempDir dir;
    const std::string json = R"({"root": {"class": "CCSprite", "properties": [
        {"type": "Position", "name": "position", "value": [10, 20], "positionType": 1}]}})";
    ASSERT_TRUE(fixtures::writeFile(dir.file("in.json"), json));
    // Nothing here creates the "out" directory, so the command has to make it before writing.
    ASSERT_EQ(runTool(dir.file("in.json") + " " + dir.file("out/panel.ccbi")), 0);
    EXPECT_EQ(fixtures::readFile(dir.file("out/panel.ccbi")), encode(json));

    // This is valid JSON whose root has no class, so the failure comes from encoding and not from
    // parsing; it must be found before an output file appears.
    ASSERT_TRUE(fixtures::writeFile(dir.file("bad.json"), std::string(R"({"root": {}})")));
    EXPECT_EQ(runTool(dir.file("bad.json") + " " + dir.file("bad.ccbi")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.ccbi")));
    EXPECT_EQ(runTool(""), 2);

    // The library's own writer leaves no temporary file behind.
    std::string error;
    // ASSERT stops the test here if writing fails, as the comparison below needs the file.
    ASSERT_TRUE(layoutwriter::writeLayoutFile(json, dir.file("direct.ccbi"), &error)) << error;
    EXPECT_EQ(fixtures::readFile(dir.file("direct.ccbi")), encode(json));
    EXPECT_FALSE(std::filesystem::exists(dir.file("direct.ccbi.tmp")));
}

}  // namespace
