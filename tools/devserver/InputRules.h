#pragma once
// What the server takes from a client before it keeps or counts it: text
// that is strict UTF-8 within its length, a list whose entries count once,
// and a fixed-size digest for what is remembered by an id of any length.

#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <string>
#include <vector>

namespace devserver {

// Lengths the game's own fields keep within. A player's name: the name
// entry's own (kMaxPlayerNameBytes). A device id: the platform's identifiers
// (a UUID, a MAC address, an advertising id) are well below it. An e-mail
// address and a password as a form field holds them. A store receipt as
// the store hands one over (a few KB), and the id it names.
constexpr std::size_t kMaxDeviceIdBytes = 128;
constexpr std::size_t kMaxEmailBytes = 254;
constexpr std::size_t kMaxPasswordBytes = 128;
// A social or channel login's token (an access token of a few hundred bytes).
constexpr std::size_t kMaxTokenBytes = 2048;
constexpr std::size_t kMaxReceiptBytes = 8192;
// A player's whole record as it is kept: far above what a full veteran holds
// (about 100 KB), and half the game's budget for one reply, so that
// "player.init" always reaches the game whole.
constexpr std::size_t kMaxPlayerRecordBytes = std::size_t(1) << 20;

// The length of `text` in UTF-16 units when it is strict UTF-8: no overlong
// form, no surrogate, nothing above U+10FFFF, no NUL, no sequence cut short.
// -1 otherwise.
long long strictUtf16Length(const std::string& text);
inline bool isStrictUtf8(const std::string& text)
{
    return strictUtf16Length(text) >= 0;
}

// Whether a text a player writes may hold line breaks: a name and a mail's
// title are one line; a mail's body is written in a text view, where a text
// pasted with its lines keeps them (the Return key enters none).
enum class LineBreaks { Refused, Kept };

// The length in UTF-16 units of a text other players or the game show as it
// was written (a name, a mail's title and body) when it is strict UTF-8 free
// of control characters: none of C0 (below U+0020: ESC opens a terminal's
// escape sequence, a carriage return or a tab moves what follows it), DEL,
// nor C1 (U+0080 to U+009F, among them the one-character escape sequence
// opener); a line break (U+000A) only where `lineBreaks` keeps it. -1
// otherwise.
long long shownTextLength(const std::string& text, LineBreaks lineBreaks);

// The texts of a request's list ({"0": key, "1": key, ...} or [key, key,
// ...]), each once, in the order they first come: a key named twice counts
// once. Whole numbers are taken as their decimal text; other members as "".
std::vector<std::string> distinctEntries(const JsonBox::JsonValue& list);

// SHA-256 of `bytes` in 64 lowercase hexadecimal digits.
std::string sha256Hex(const std::string& bytes);

}  // namespace devserver
