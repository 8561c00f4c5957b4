// A value echoed to a terminal: every control character written as an
// escape, so a line break cannot split the line nor an escape sequence
// reach the terminal, and the rest kept as it was.
#include "game/foundation/device/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestKept)
{
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"4242", "4242"},
        {"", ""},
        {"42\n", "42\\n"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
        // C1 in UTF-8: CSI (U+009B) and the first and last of the block.
        {"\xc2\x9b"
         "31m",
            "\\xc2\\x9b31m"},
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        // Past the block, and text that is no control: kept.
        {"\xc2\xa0 背包 a\\nb", "\xc2\xa0 背包 a\\nb"},
        // A C1 lead byte at the very end is no character yet.
        {"x\xc2", "x\xc2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(terminalText(c.text), c.shown);
        EXPECT_EQ(terminalText(terminalText(c.text)), c.shown) << "escaped twice reads the same";
    }
}

TEST(TerminalText, ALimitCutsWhatIsWrittenAndSaysSo)
{
    EXPECT_EQ(terminalText("abcdef", 3), "abc...");
    EXPECT_EQ(terminalText("abc", 3), "abc");
    // An escape is written whole before the cut.
    EXPECT_EQ(terminalText("ab\ncd", 3), "ab\\n...");
}

}  // namespace
