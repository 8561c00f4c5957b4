// Property lists: a file or bytes read with libxml2 into the engine's
// dictionaries, arrays and strings, values the format does not allow
// refused.
#include "engine/base/CCPurgeList.h"
#include "engine/platform/CCFileUtils.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCXmlLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace engine {

namespace {

bool isElement(const xmlNode* node, const char* name)
{
    // Accepts null, so callers can pass a root or a following element without testing it first.
    return node && node->type == XML_ELEMENT_NODE && node->name &&
        std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Returns `node` itself when it is already an element, so callers pass `children` or `next`. This
// steps over the whitespace text and comments between elements.
const xmlNode* nextElement(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

// A node comes from a document, so libxml2 is open.
std::string contentOf(const xmlNode* node)
{
    const CCXmlLibrary* xml = ccXmlLibrary();
    xmlChar* content = xml ? xml->NodeGetContent(node) : nullptr;
    if (!content)
        return std::string();
    // The text is copied because libxml2 allocated the original, which has to go back through its
    // own Free.
    std::string text = reinterpret_cast<const char*>(content);
    xml->Free(content);
    return text;
}

std::string trimmed(const std::string& text)
{
    // Text of nothing but whitespace becomes empty, which the integer and real cases then refuse.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Shortest "%g" text that reads back as the same double.
std::string realText(double value)
{
    // 0.1 is done at six digits as "0.1", while 1234567 needs seven, since six give "1.23457e+06".
    // Seventeen digits are enough for any finite double.
    char buffer[64];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// Converts one value element into a new object (one reference). Null with
// `malformed` untouched for date and data values, which are left out; null
// with `malformed` set for anything the format does not allow.
CCObject* convertValue(const xmlNode* value, bool& malformed)
{
    // Null alone does not tell a skipped value from a bad one, so callers that care must look at
    // `malformed`.
    if (!value || value->type != XML_ELEMENT_NODE) {
        malformed = true;
        return nullptr;
    }
    if (isElement(value, "dict")) {
        CCDictionary* dictionary = new CCDictionary();
        // Children are taken in pairs of key and value; a key without a value, or anything else in
        // a key's place, spoils the whole dictionary.
        for (const xmlNode* key = nextElement(value->children); key && !malformed;) {
            const xmlNode* item = nextElement(key->next);
            if (!isElement(key, "key") || !item) {
                malformed = true;
                break;
            }
            std::string name = contentOf(key);
            CCObject* object = convertValue(item, malformed);
            // Null here with `malformed` unset is a date or data value: its key is left out and
            // the loop moves on to the next pair.
            if (object) {
                dictionary->setObject(object, name);
                // Drops the reference from convertValue once the dictionary has been given the
                // object.
                object->release();
            }
            key = nextElement(item->next);
        }
        // One bad value deep inside discards everything, since each level releases its own
        // container and passes null upwards.
        if (malformed) {
            dictionary->release();
            return nullptr;
        }
        return dictionary;
    }
    if (isElement(value, "array")) {
        CCArray* array = new CCArray(1);
        for (const xmlNode* item = nextElement(value->children); item && !malformed;
             item = nextElement(item->next)) {
            CCObject* object = convertValue(item, malformed);
            // A skipped date or data value leaves no gap, so the elements after it move down one
            // index.
            if (object) {
                array->addObject(object);
                object->release();
            }
        }
        if (malformed) {
            array->release();
            return nullptr;
        }
        return array;
    }
    // Every scalar ends up as a CCString, numbers and truth values included.
    std::string text;
    if (isElement(value, "string")) {
        text = contentOf(value);
    } else if (isElement(value, "integer")) {
        // The number is written anew, so " +007 " is stored as "7". An empty element or "12a" is
        // malformed.
        std::string digits = trimmed(contentOf(value));
        char* end = nullptr;
        // Cleared because ERANGE is looked for afterwards, and a value left by an earlier call
        // would be mistaken for overflow.
        errno = 0;
        long long number = std::strtoll(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || !std::isdigit((unsigned char)digits.back())) {
            malformed = true;
            return nullptr;
        }
        // A number beyond 64 bits (an unsigned 64-bit value, say) is still a
        // decimal integer: keep its digits rather than refuse the whole list.
        text = errno == ERANGE ? digits : std::to_string(number);
    } else if (isElement(value, "real")) {
        // Stored in its shortest form: "1.50" becomes "1.5".
        std::string digits = trimmed(contentOf(value));
        char* end = nullptr;
        double number = std::strtod(digits.c_str(), &end);
        if (digits.empty() || *end != '\0') {
            malformed = true;
            return nullptr;
        }
        text = realText(number);
    } else if (isElement(value, "true")) {
        text = "1";
    } else if (isElement(value, "false")) {
        text = "0";
    } else if (isElement(value, "date") || isElement(value, "data")) {
        // `malformed` stays unset, so the surrounding container carries on without this value.
        return nullptr;
    } else {
        malformed = true;
        return nullptr;
    }
    CCString* string = new CCString(text);
    return string;
}

// Parses property-list bytes and returns the root value element, or null.
// The document is handed back for the caller to free.
const xmlNode* parsePlistRoot(
    const unsigned char* bytes, unsigned long size, const char* name, xmlDoc** document)
{
    *document = nullptr;
    // ReadMemory takes the length as an int, hence the upper limit. Null bytes are what
    // readPlistRoot passes on when the file could not be loaded.
    if (!bytes || size > 0x7fffffff)
        return nullptr;
    const CCXmlLibrary* xml = ccXmlLibrary();
    if (!xml) {
        CCConsoleLog("Property list %s cannot be read without libxml2", name ? name : "in memory");
        return nullptr;
    }
    *document = xml->ReadMemory(reinterpret_cast<const char*>(bytes), (int)size, name, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!*document) {
        CCConsoleLog("Property list %s is not well-formed XML", name ? name : "in memory");
        return nullptr;
    }
    // The root points into the document, so the document must outlive its use. It may be set even
    // when null is returned, and the caller frees it in that case too.
    const xmlNode* root = xml->DocGetRootElement(*document);
    // The plist wrapper is optional: a bare dict or array as the document's root is accepted as
    // well.
    if (isElement(root, "plist"))
        root = nextElement(root->children);
    return root;
}

void freeDocument(xmlDoc* document)
{
    // A document can only come from an open library, so the library pointer needs no test here.
    if (document)
        ccXmlLibrary()->FreeDoc(document);
}

// Reads a property-list file (no alert when it is missing) and returns its
// root value element, or null.
const xmlNode* readPlistRoot(const std::string& path, xmlDoc** document)
{
    *document = nullptr;
    if (path.empty())
        return nullptr;
    // A missing property list is an ordinary case, so the alert is silenced for this read and the
    // previous setting put back afterwards.
    bool alert = CCFileUtils::isFailureAlertEnabled();
    CCFileUtils::setFailureAlertEnabled(false);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(path.c_str(), "rb", &size);
    CCFileUtils::setFailureAlertEnabled(alert);
    const xmlNode* root = parsePlistRoot(bytes, size, path.c_str(), document);
    delete[] bytes;
    return root;
}

}  // namespace

void CCFileUtils::convertPlistDictionary(const char* key, const _xmlNode* value, CCDictionary* dictionary)
{
    if (!key || !dictionary)
        return;
    // The flag is not passed on: for a malformed, date or data value the dictionary simply stays
    // as it was.
    bool malformed = false;
    CCObject* object = convertValue(value, malformed);
    if (object) {
        dictionary->setObject(object, key);
        object->release();
    }
}

void CCFileUtils::convertPlistArray(const _xmlNode* value, CCArray* array)
{
    if (!array)
        return;
    // As above, a value that cannot be converted leaves the array unchanged.
    bool malformed = false;
    CCObject* object = convertValue(value, malformed);
    if (object) {
        array->addObject(object);
        object->release();
    }
}

CCObject* CCFileUtils::parsePlistData(const unsigned char* data, unsigned long size)
{
    xmlDoc* document = nullptr;
    const xmlNode* root = parsePlistRoot(data, size, nullptr, &document);
    CCObject* result = nullptr;
    // A lone string or number as the root gives null, although convertValue could convert it.
    if (isElement(root, "dict") || isElement(root, "array")) {
        bool malformed = false;
        result = convertValue(root, malformed);
    }
    // Freed only after the conversion, which copies the texts it needs out of the nodes.
    freeDocument(document);
    return result;
}

CCDictionary* CCFileUtils::loadPlistDictionary(const char* path)
{
    xmlDoc* document = nullptr;
    // A null path goes in as an empty one, which yields an empty dictionary without any message.
    const xmlNode* root = readPlistRoot(path ? fullPathFromRelativePath(path) : "", &document);
    CCDictionary* result = nullptr;
    if (isElement(root, "dict")) {
        bool malformed = false;
        // The cast holds because convertValue builds a CCDictionary for a dict element or returns
        // null.
        result = static_cast<CCDictionary*>(convertValue(root, malformed));
        if (!result)
            CCConsoleLog("Property list %s is malformed", path);
    } else if (document) {
        CCConsoleLog("Property list %s has no root dictionary", path);
    }
    freeDocument(document);
    // Callers get a dictionary in every case and cannot tell an empty list from a failed one.
    return result ? result : new CCDictionary();
}

CCArray* CCFileUtils::loadPlistArray(const char* path)
{
    std::string found;
    if (path) {
        std::string name = path, type;
        size_t dot = name.rfind('.');
        // The dot counts only in the last path component: "levels/one.plist" splits into
        // "levels/one" and "plist", while "a.b/list" has no type.
        if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
            type = name.substr(dot + 1);
            name.erase(dot);
        }
        // Unlike loadPlistDictionary, this does not go through fullPathFromRelativePath, so
        // m_resourceDirectory plays no part.
        found = CCFileUtilsDesktop::bundlePathForResource(name, type, "");
    }
    xmlDoc* document = nullptr;
    const xmlNode* root = readPlistRoot(found, &document);
    CCArray* result = nullptr;
    if (isElement(root, "array")) {
        bool malformed = false;
        result = static_cast<CCArray*>(convertValue(root, malformed));
        if (!result)
            CCConsoleLog("Property list %s is malformed", path);
    } else if (document) {
        CCConsoleLog("Property list %s has no root array", path);
    }
    freeDocument(document);
    return result ? result : new CCArray(1);
}

}  // namespace engine
