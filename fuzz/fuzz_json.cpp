// parseString on arbitrary bytes: never crashes, and whatever it accepts
// writes back to text that reads as the same value.
#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JsonBox::JsonValue;
    const JsonValue value = JsonValue::parseString(reinterpret_cast<const char*>(data), size);
    if (value.holdsNull())
        return 0;

    const std::string compact = value.toCompactString();
    const JsonValue again = JsonValue::parseString(compact);
    // NaN never compares equal and infinities are written as null, so compare
    // the texts, which is what a round trip must keep.
    if (again.toCompactString() != compact)
        std::abort();
    const JsonValue fromIndented = JsonValue::parseString(value.toIndentedString());
    if (fromIndented.toCompactString() != compact)
        std::abort();

    // Lookups and copies on the parsed tree.
    JsonValue copy = value;
    copy["k"][3]["x"];
    (void)value["k"][3].intOrZero();
    return 0;
}
