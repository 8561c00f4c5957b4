/*
 * Reads text-form bitmap-font descriptors and caches them by name. A request that misses the cache
 * goes through create, which loads the file, turns away XML and hands the bytes to
 * parseConfigData. That cuts the text into lines and picks a reader by how each line begins; the
 * readers fetch most values by key and tolerate missing ones. Characters and kerning pairs end up
 * in two hash tables that the configuration owns and frees, and the lookups search those tables.
 */
#include "engine/text/CCBMFontConfiguration.h"
#include "engine/base/CCPurgeList.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"

namespace engine {

namespace {

// Made by the first load and set back to null by removeFntConfigurations, so the next load starts
// a new cache.
CCDictionary* s_configurations = nullptr;

// The text after "key" up to the next space or the end of the line, or
// false when the line has no such key. A key counts only where a word
// starts, so "x=" is never found inside "index=".
bool valueOf(const std::string& line, const char* key, std::string& value)
{
    size_t keyLength = std::strlen(key);
    size_t at = 0;
    while ((at = line.find(key, at)) != std::string::npos) {
        if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')
            break;
        at += 1;
    }
    if (at == std::string::npos)
        return false;
    // The key includes its "=", so the value starts right behind it: "x=" in "char id=65 x=10 y=4"
    // gives "10". A blank right after the key gives an empty value and still returns true.
    size_t begin = at + keyLength;
    size_t end = line.find_first_of(" \t", begin);
    value = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

// Leading integer of the text; `fallback` when it has none. Out-of-range
// values saturate.
long long integerOf(const std::string& text, long long fallback = 0)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    return end == begin ? fallback : value;
}

// Text without a number, infinity and NaN all become 0, so the glyph rects hold finite values
// only.
float floatOf(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    float value = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(value))
        return 0.0f;
    return value;
}

int clampInt(long long value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : (int)value;
}

// 16-bit fields keep the low 16 bits, as a 16-bit scan would.
short shortOf(const std::string& text)
{
    // For example 65535 becomes -1 and 40000 becomes -25536, while values from -32768 to 32767
    // pass unchanged.
    return (short)(unsigned short)((unsigned long long)integerOf(text) & 0xffffu);
}

bool startsWith(const std::string& line, const char* prefix)
{
    // compare clips the range to the line's length, so a line shorter than the prefix is simply
    // unequal.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The font tools also save descriptors as XML. Read as text, such a file has
// none of the lines looked for and would give a font without characters or
// page, silently; a text descriptor never starts with '<'.
bool isXmlDescriptor(const unsigned char* data, unsigned long size)
{
    // Skips a UTF-8 byte order mark and leading white space, so the first visible character
    // decides. An empty or blank file is not XML and goes on to the parser.
    unsigned long at = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        at = 3;
    while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n'))
        ++at;
    return at < size && data[at] == '<';
}

}  // namespace

CCBMFontConfiguration::~CCBMFontConfiguration()
{
    purgeDefinitions();
}

void CCBMFontConfiguration::purgeDefinitions()
{
    tCCFontDefHashElement *definition, *nextDefinition;
    // HASH_ITER fetches the next element beforehand, which allows deleting the current one.
    // HASH_DEL must come before delete, because it reads the links inside the element.
    HASH_ITER(hh, m_pFontDefDictionary, definition, nextDefinition)
    {
        HASH_DEL(m_pFontDefDictionary, definition);
        delete definition;
    }
    tCCKerningHashElement *kerning, *nextKerning;
    HASH_ITER(hh, m_pKerningDictionary, kerning, nextKerning)
    {
        HASH_DEL(m_pKerningDictionary, kerning);
        delete kerning;
    }
    m_sAtlasName.clear();
}

// On success the autorelease pool holds the only reference, so a caller that wants to keep the
// configuration must retain it. One that failed to load never reaches the pool and is deleted
// here.
CCBMFontConfiguration* CCBMFontConfiguration::create(const char* fntFile)
{
    CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
    if (configuration->initWithFNTfile(fntFile)) {
        configuration->autorelease();
        return configuration;
    }
    delete configuration;
    return nullptr;
}

bool CCBMFontConfiguration::initWithFNTfile(const char* fntFile)
{
    return readFntFile(fntFile);
}

bool CCBMFontConfiguration::readFntFile(const char* fntFile)
{
    if (!fntFile)
        return false;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    unsigned long size = 0;
    // From here on the buffer belongs to this method and must be freed with delete[] on each way
    // out.
    unsigned char* data = files->loadFileData(files->fullPathFromRelativePath(fntFile), "rb", &size);
    if (!data) {
        CCConsoleLog("bitmap font %s could not be read", fntFile);
        return false;
    }
    if (isXmlDescriptor(data, size)) {
        CCConsoleLog("bitmap font %s is a descriptor in XML form; only the text form is read", fntFile);
        delete[] data;
        return false;
    }
    // Parsing reports no failure: a file without a single known line still loads, with empty
    // tables and no page name.
    parseConfigData(reinterpret_cast<const char*>(data), size, fntFile);
    delete[] data;
    return true;
}

void CCBMFontConfiguration::parseConfigData(const char* data, std::size_t length, const char* fntFile)
{
    std::size_t position = 0;
    std::string line;
    while (data && position < length) {
        // The search is bounded by the remaining length, as the data need not end in a zero.
        // Without a further line feed the last line runs to the end of the data.
        const void* feed = std::memchr(data + position, '\n', length - position);
        std::size_t end = feed ? (std::size_t)(static_cast<const char*>(feed) - data) : length;
        line.assign(data + position, end - position);
        // Steps over the line feed. After a last line without one, position is length + 1, which
        // ends the loop too.
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        // The order of the tests matters: "chars c" has to come before "char", since a line with
        // the character count also starts with "char" and would be stored as a character with id
        // 0.
        if (startsWith(line, "info face")) {
            readInfoLine(line);
        } else if (startsWith(line, "common lineHeight")) {
            readCommonLine(line);
        } else if (startsWith(line, "page id")) {
            readPageLine(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // the character count: nothing to keep
        } else if (startsWith(line, "char")) {
            // A new definition for each line, so a key the line lacks stays 0 instead of carrying
            // over from the character before.
            CCBMFontCharDef definition;
            readCharLine(line, definition);
            // A repeated id: the definition read last wins.
            tCCFontDefHashElement* element = nullptr;
            HASH_FIND_INT(m_pFontDefDictionary, &definition.charID, element);
            if (!element) {
                element = new tCCFontDefHashElement();
                // The key is set before the element is added, because uthash hashes it at that
                // moment. It must not change while the element is in the table.
                element->key = definition.charID;
                HASH_ADD_INT(m_pFontDefDictionary, key, element);
            }
            element->fontDef = definition;
        } else if (startsWith(line, "kerning first")) {
            readKerningLine(line);
        }
    }
}

void CCBMFontConfiguration::readInfoLine(const std::string& line)
{
    std::string value;
    if (!valueOf(line, "padding=", value))
        return;
    // Four comma-separated numbers: top, right, bottom, left.
    int numbers[4] = {0, 0, 0, 0};
    // "1,2,3,4" gives top 1, right 2, bottom 3 and left 4. Reading stops at the first part that is
    // not a number or has no comma after it, so "5,6" leaves bottom and left at 0.
    const char* p = value.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        long long n = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        numbers[i] = clampInt(n);
        p = end;
        if (*p != ',')
            break;
        ++p;
    }
    m_tPadding.top = numbers[0];
    m_tPadding.right = numbers[1];
    m_tPadding.bottom = numbers[2];
    m_tPadding.left = numbers[3];
}

void CCBMFontConfiguration::readCommonLine(const std::string& line)
{
    std::string value;
    if (valueOf(line, "lineHeight=", value))
        m_nCommonHeight = (unsigned int)clampInt(integerOf(value));
    // scaleW, scaleH and pages are not needed: one page per font.
}

void CCBMFontConfiguration::readPageLine(const std::string& line, const char* fntFile)
{
    // The image name is the first quoted text of the line, so it may contain spaces, which valueOf
    // would cut at. A line without two quotes is ignored, and a later page line replaces the name
    // of an earlier one.
    size_t open = line.find('"');
    size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos)
        return;
    std::string image = line.substr(open + 1, close - open - 1);
    const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(image.c_str(), fntFile);
    m_sAtlasName = path ? path : "";
}

// Writes only the fields whose keys the line has; the others keep what the caller put in. An id is
// cut to 32 bits, so -1 becomes 4294967295.
void CCBMFontConfiguration::readCharLine(const std::string& line, CCBMFontCharDef& definition)
{
    std::string value;
    if (valueOf(line, "id=", value))
        definition.charID = (unsigned int)(unsigned long long)integerOf(value);
    if (valueOf(line, "x=", value))
        definition.rect.origin.x = floatOf(value);
    if (valueOf(line, "y=", value))
        definition.rect.origin.y = floatOf(value);
    if (valueOf(line, "width=", value))
        definition.rect.size.width = floatOf(value);
    if (valueOf(line, "height=", value))
        definition.rect.size.height = floatOf(value);
    if (valueOf(line, "xoffset=", value))
        definition.xOffset = shortOf(value);
    if (valueOf(line, "yoffset=", value))
        definition.yOffset = shortOf(value);
    if (valueOf(line, "xadvance=", value))
        definition.xAdvance = shortOf(value);
}

void CCBMFontConfiguration::readKerningLine(const std::string& line)
{
    std::string value;
    int first = 0, second = 0, amount = 0;
    if (valueOf(line, "first=", value))
        first = clampInt(integerOf(value));
    if (valueOf(line, "second=", value))
        second = clampInt(integerOf(value));
    if (valueOf(line, "amount=", value))
        amount = clampInt(integerOf(value));
    // Packs the pair into one int: first 65 and second 86 give 65 * 65536 + 86 = 4259926. Only the
    // low 16 bits of each code count. getKerningAmount must build its key in the same way or it
    // finds nothing.
    int key = (int)(((unsigned int)first << 16) | ((unsigned int)second & 0xffffu));
    tCCKerningHashElement* element = nullptr;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    if (!element) {
        element = new tCCKerningHashElement();
        element->key = key;
        HASH_ADD_INT(m_pKerningDictionary, key, element);
    }
    // Reached for new and existing pairs alike, so the amount read last wins.
    element->amount = amount;
}

// The pointer leads into the table itself, so it is valid only as long as the configuration lives.
const CCBMFontCharDef* CCBMFontConfiguration::getCharDef(unsigned int code) const
{
    tCCFontDefHashElement* element = nullptr;
    HASH_FIND_INT(m_pFontDefDictionary, &code, element);
    return element ? &element->fontDef : nullptr;
}

bool CCBMFontConfiguration::getKerningAmount(int first, int second, int& amount) const
{
    int key = (int)(((unsigned int)first << 16) | ((unsigned int)second & 0xffffu));
    tCCKerningHashElement* element = nullptr;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    // On false, amount is left as the caller set it.
    if (!element)
        return false;
    amount = element->amount;
    return true;
}

CCBMFontConfiguration* loadFntConfiguration(const char* fntFile)
{
    if (!fntFile)
        return nullptr;
    if (!s_configurations) {
        s_configurations = new CCDictionary();
        CCPurgeList::add(kCCPurgeLevelFonts, &removeFntConfigurations, &removeFntConfigurations);
    }
    // The name is compared as written, so one file asked for under two spellings is read and kept
    // twice. The cast holds because this function alone fills the dictionary.
    if (CCObject* cached = s_configurations->objectForKey(std::string(fntFile)))
        return static_cast<CCBMFontConfiguration*>(cached);
    CCBMFontConfiguration* configuration = CCBMFontConfiguration::create(fntFile);
    if (configuration)
        s_configurations->setObject(configuration, std::string(fntFile));
    return configuration;
}

void removeFntConfigurations()
{
    if (s_configurations) {
        s_configurations->removeAllObjects();
        s_configurations->release();
        s_configurations = nullptr;
    }
}

}  // namespace engine
