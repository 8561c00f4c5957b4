/*
 * Packs numbers into the format's bits and bytes, and takes a finished encoding to the caller or
 * to disk. The BitWriter methods append to one vector and share m_bit, the place of the next bit;
 * whole-byte writes align first, so bit codes and bytes can be mixed freely. encodeLayout uses a
 * new Encoder for each call, and writeLayoutFile touches the disk only once encoding has
 * succeeded.
 */
#include "tools/layout/LayoutWriter.h"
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

// --- primitives ---------------------------------------------------------------

void BitWriter::writeBit(bool bit)
{
    // A byte is added only when its first bit arrives, so aligning never leaves an empty byte
    // behind.
    if (m_bit == 0)
        m_bytes.push_back(0);
    if (bit)
        m_bytes.back() |= static_cast<std::uint8_t>(1u << m_bit);
    m_bit = (m_bit + 1) % 8;
}

void BitWriter::alignToByte()
{
    // The unused high bits of the last byte stay 0, as the byte was pushed as 0.
    m_bit = 0;
}

void BitWriter::writeUInt(std::uint64_t value)
{
    // 2^64 - 1 has no 64-bit gamma code; the largest value written is one less.
    const std::uint64_t v = value == UINT64_MAX ? value : value + 1;
    // n becomes the place of the highest set bit; n zeros, a one and the n lower bits follow. For
    // value 4, v is 5 and n is 2: bits 0 0 1 0 1, byte 0x14.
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
    // writeUInt adds the 1 back: -3 gives v = 6, bits 0 0 1 1 0, byte 0x0C.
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
        // The bound keeps the cast in range and sends infinity to the raw form. 12 becomes 04 30
        // 01, three bytes instead of five.
        if (std::floor(value) == value && std::fabs(value) < 1e9f) {
            writeByte(4);
            writeInt(static_cast<std::int64_t>(value));
            return;
        }
    }
    // Kinds 0 to 4 mean the shorter forms, so a lower rawKind is raised to 5.
    writeByte(rawKind < 5 ? 5 : rawKind);
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    // Shifting puts the low byte first on any host: 1.5 is 05 00 00 C0 3F.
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

// On failure *out is left untouched. Either pointer may be null.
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
    // Kept beside the target, so the rename stays within one directory.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings buffered write errors out before the check; the block's end closes the
        // stream before the rename.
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
