#ifndef TOOLS_LAYOUT_LAYOUTWRITER_H
#define TOOLS_LAYOUT_LAYOUTWRITER_H

// Writes binary layout files from a JSON description (see README.md). Built
// on the outside libraries only, so a layout fixture never depends on the
// reader it checks.

#include <cstdint>
#include <string>
#include <vector>

namespace layoutwriter {

using Bytes = std::vector<std::uint8_t>;

// The primitive encodings of the format: bits fill each byte from its lowest
// bit; packed numbers are Elias gamma codes of (value + 1) that end on a byte
// boundary; everything else is whole bytes.
class BitWriter {
public:
    void writeBit(bool bit);
    // Packed unsigned: the gamma code of value + 1.
    void writeUInt(std::uint64_t value);
    // Packed signed: x > 0 as 2x + 1, x <= 0 as -2x (0 as 1).
    void writeInt(std::int64_t value);
    // Packed float: 0, 1, -1 and 0.5 as their kind byte alone, other whole
    // numbers as kind 4 and a packed signed integer, the rest as kind 5 and
    // four little-endian bytes. raw forces kind 5 (or rawKind, 5 and up).
    void writeFloat(float value, bool raw = false, std::uint8_t rawKind = 5);
    void writeByte(std::uint8_t value);
    void writeBool(bool value) { writeByte(value ? 1 : 0); }
    void writeBytes(const Bytes& bytes);
    // Moves to the start of the next byte when a byte is partly written.
    void alignToByte();

    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    int m_bit = 0;  // next bit of the last byte; 0 when the last byte is full
};

// The file for a JSON description; false with a message naming the place in
// the description that is wrong.
bool encodeLayout(const std::string& json, Bytes* out, std::string* error);
// encodeLayout, then the bytes written beside the path and renamed into place.
bool writeLayoutFile(const std::string& json, const std::string& path, std::string* error);

}  // namespace layoutwriter

#endif
