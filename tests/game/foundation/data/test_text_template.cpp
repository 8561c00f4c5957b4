// String-table texts filled with values in order, without printf: markers
// with flags, widths and lengths, literal percent signs, and templates whose
// markers and values do not match.
#include "game/foundation/data/TextTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* text;
    std::vector<std::string> values;
    const char* expected;
};

TEST(TextTemplate, FillsMarkersInOrder)
{
    const Case cases[] = {
        {"需要%d点体力", {"5"}, "需要5点体力"},
        {"第%d次：获得%s x%d", {"3", "木材", "20"}, "第3次：获得木材 x20"},
        {"%s%s", {"a", "b"}, "ab"},
        {"no markers", {"unused"}, "no markers"},
        {"", {"1"}, ""},
        // Lengths and other conversions are markers too.
        {"%ld/%lld/%u/%i/%hd", {"1", "2", "3", "4", "5"}, "1/2/3/4/5"},
        {"%x %c %@", {"ff", "y", "obj"}, "ff y obj"},
        // Widths, zeros, left alignment, and a sign kept before the zeros.
        {"%02d:%02d:%02d", {"1", "2", "30"}, "01:02:30"},
        {"[%5s][%-5s]", {"ab", "cd"}, "[   ab][cd   ]"},
        {"%04d", {"-7"}, "-007"},
        {"%03s", {"a"}, "  a"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%2d", {"12345"}, "12345"},
        // A literal percent sign, and "%" that starts no marker.
        {"100%% done", {}, "100% done"},
        {"%d%%", {"50"}, "50%"},
        {"50% off %d", {"3"}, "50% off 3"},
        {"end %", {"1"}, "end %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillTextTemplate(c.text, c.values), c.expected) << c.text;
}

TEST(TextTemplate, MismatchedTemplatesAreFilledAsFarAsTheyGo)
{
    const Case cases[] = {
        // Fewer values than markers: the rest stay as written.
        {"%d then %s then %05d", {"1"}, "1 then %s then %05d"},
        {"%s and %d", {}, "%s and %d"},
        // More values than markers: the extra ones are not used.
        {"only %d", {"1", "2", "3"}, "only 1"},
        // Values are inserted, never read as markers themselves.
        {"%s-%s", {"%d", "x"}, "%d-x"},
        {"%s", {"%n%n%s%p"}, "%n%n%s%p"},
        // Dangerous or unknown conversions are no markers.
        {"%n %d", {"7"}, "%n 7"},
        {"%k%d", {"1"}, "%k1"},
        // A huge width is a broken template, not a request for padding.
        {"%99999999999999999999d!", {"1"}, "%99999999999999999999d!"},
        {"%.99999999999999s|%s", {"a"}, "%.99999999999999s|a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillTextTemplate(c.text, c.values), c.expected) << c.text;
}

}  // namespace
