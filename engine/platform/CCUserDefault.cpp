#include "engine/platform/CCUserDefault.h"
#include "engine/base/CCPurgeList.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCXmlLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

const char kFileName[] = "UserDefault.xml";
const char kRootName[] = "userDefaultRoot";

CCUserDefault* s_sharedUserDefault = nullptr;
xmlDocPtr s_document = nullptr;
std::string s_filePath;
bool s_filePathPrepared = false;

void prepareFilePath()
{
    if (!s_filePathPrepared) {
        s_filePath = CCFileUtils::sharedFileUtils()->getWriteablePath() + kFileName;
        s_filePathPrepared = true;
    }
}

bool fileExists()
{
    FILE* file = std::fopen(s_filePath.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// A settings document exists only once libxml2 is open: the functions below
// are handed its table, or take it when they find a document.
bool saveDocument(const CCXmlLibrary& xml, xmlDocPtr document)
{
    xmlChar* text = nullptr;
    int size = 0;
    xml.DocDumpMemory(document, &text, &size);
    if (!text) {
        CCConsoleLog("Cannot serialise the settings document");
        return false;
    }
    bool ok = CCFileUtils::writeFileAtomically(s_filePath, text, (std::size_t)size);
    xml.Free(text);
    return ok;
}

bool createEmptyFile(const CCXmlLibrary& xml)
{
    xmlDocPtr document = xml.NewDoc(BAD_CAST "1.0");
    if (!document)
        return false;
    xmlNodePtr root = xml.NewNode(nullptr, BAD_CAST kRootName);
    if (!root) {
        xml.FreeDoc(document);
        return false;
    }
    xml.DocSetRootElement(document, root);
    bool ok = saveDocument(xml, document);
    xml.FreeDoc(document);
    return ok;
}

xmlNodePtr findNodeForKey(const CCXmlLibrary& xml, const char* key)
{
    if (!key || !s_document)
        return nullptr;
    xmlNodePtr root = xml.DocGetRootElement(s_document);
    if (!root)
        return nullptr;
    for (xmlNodePtr node = root->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && std::strcmp((const char*)node->name, key) == 0)
            return node;
    }
    return nullptr;
}

// The element's own text (its text and CDATA children). Entity references
// and nested elements are not followed: the store writes neither, and
// following them is how a small file turns into gigabytes of text.
bool valueForKey(const char* key, std::string& value)
{
    if (!s_document)
        return false;
    const CCXmlLibrary& xml = *ccXmlLibrary();
    xmlNodePtr node = findNodeForKey(xml, key);
    if (!node)
        return false;
    value.clear();
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            value += reinterpret_cast<const char*>(child->content);
    }
    return true;
}

// Set by the parser's callbacks when the settings file declares a DTD.
struct DtdRefusal {
    const CCXmlLibrary* xml = nullptr;
    bool declared = false;
};

void refuseDtd(void* context)
{
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    DtdRefusal* refusal = static_cast<DtdRefusal*>(parser->_private);
    refusal->declared = true;
    refusal->xml->StopParser(parser);
}

void refuseInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuseDtd(context);
}

void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    refuseDtd(context);
}

// The settings document, or null when nothing is readable or the file
// declares a DTD. The store writes no DTD; one in the file can only define
// entities, and the huge option that long values need also lifts libxml2's
// limit on expanding them (a 500-byte file would expand to gigabytes, in
// attribute values even while parsing). So the parse stops at the DTD's
// start, before any declaration in it is read.
xmlDocPtr readSettingsFile(const CCXmlLibrary& xml, bool& declaresDtd)
{
    xmlParserCtxtPtr parser = xml.NewParserCtxt();
    if (!parser || !parser->sax) {
        if (parser)
            xml.FreeParserCtxt(parser);
        return nullptr;
    }
    DtdRefusal refusal;
    refusal.xml = &xml;
    parser->_private = &refusal;
    parser->sax->internalSubset = refuseInternalSubset;
    parser->sax->entityDecl = refuseEntityDeclaration;
    // Recover mode keeps what a damaged file still holds. Values may be
    // longer than libxml2's usual text limit (10 MB): without the huge
    // option such a value is cut and every key after it lost.
    xmlDocPtr document = xml.CtxtReadFile(parser, s_filePath.c_str(), "utf-8",
        XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    xml.FreeParserCtxt(parser);
    if (document && (refusal.declared || document->intSubset || document->extSubset)) {
        xml.FreeDoc(document);
        document = nullptr;
    }
    declaresDtd = refusal.declared;
    return document;
}

void storeValueForKey(const char* key, const char* text)
{
    if (!key || !text || !s_document)
        return;
    const CCXmlLibrary& xml = *ccXmlLibrary();
    // An element name that XML does not allow would make the whole file
    // unreadable on the next start.
    if (xml.ValidateNameValue(BAD_CAST key) == 0) {
        CCConsoleLog("Settings key \"%s\" is not usable as an element name", key);
        return;
    }
    // Text XML cannot carry (control characters, bytes that are not UTF-8)
    // would be written as something the next start cannot read, losing the
    // keys after it too.
    if (!xml.CheckUTF8(BAD_CAST text)) {
        CCConsoleLog("Settings value for \"%s\" refused: not UTF-8 text", key);
        return;
    }
    for (const unsigned char* c = BAD_CAST text; *c; ++c) {
        if (*c < 0x20 && *c != '\t' && *c != '\n' && *c != '\r') {
            CCConsoleLog("Settings value for \"%s\" refused: control character %u", key, unsigned(*c));
            return;
        }
    }
    xmlNodePtr node = findNodeForKey(xml, key);
    if (node) {
        // Replace the whole content with one text node; the text is taken
        // literally (no entity references parsed out of it).
        while (node->children) {
            xmlNodePtr child = node->children;
            xml.UnlinkNode(child);
            xml.FreeNode(child);
        }
        xml.AddChild(node, xml.NewText(BAD_CAST text));
        return;
    }
    xmlNodePtr root = xml.DocGetRootElement(s_document);
    if (!root)
        return;
    node = xml.NewChild(root, nullptr, BAD_CAST key, nullptr);
    if (node)
        xml.AddChild(node, xml.NewText(BAD_CAST text));
}

}  // namespace

CCUserDefault* CCUserDefault::sharedUserDefault()
{
    const CCXmlLibrary* xml = ccXmlLibrary();
    if (!xml) {
        CCConsoleLog("Settings cannot be read or saved without libxml2");
        return nullptr;
    }
    prepareFilePath();
    if (!fileExists() && !createEmptyFile(*xml)) {
        CCConsoleLog("Cannot create the settings file %s", s_filePath.c_str());
        return nullptr;
    }
    if (!s_sharedUserDefault) {
        s_sharedUserDefault = new CCUserDefault();
        CCPurgeList::add(kCCPurgeLevelSettings, &CCUserDefault::purgeSharedUserDefault);
        // A flush that was killed midway leaves its temporary file behind.
        CCFileUtils::removeStaleTemporaryFiles(s_filePath);
        bool declaresDtd = false;
        s_document = readSettingsFile(*xml, declaresDtd);
        xmlNodePtr root = s_document ? xml->DocGetRootElement(s_document) : nullptr;
        if (!root || std::strcmp((const char*)root->name, kRootName) != 0) {
            // Nothing can be read back: start over with an empty store so new
            // settings are kept again (and the next flush repairs the file).
            CCConsoleLog("Settings file %s %s; starting with defaults", s_filePath.c_str(),
                declaresDtd ? "declares a DTD" : "is unreadable");
            if (s_document)
                xml->FreeDoc(s_document);
            s_document = xml->NewDoc(BAD_CAST "1.0");
            if (s_document)
                xml->DocSetRootElement(s_document, xml->NewNode(nullptr, BAD_CAST kRootName));
        }
    }
    return s_sharedUserDefault;
}

void CCUserDefault::purgeSharedUserDefault()
{
    if (s_sharedUserDefault) {
        delete s_sharedUserDefault;
        s_sharedUserDefault = nullptr;
    }
    s_filePathPrepared = false;
}

CCUserDefault::~CCUserDefault()
{
    flush();
    if (s_document)
        ccXmlLibrary()->FreeDoc(s_document);
    s_document = nullptr;
    s_sharedUserDefault = nullptr;
}

bool CCUserDefault::flush()
{
    if (!s_document)
        return false;
    sharedUserDefault();
    return saveDocument(*ccXmlLibrary(), s_document);
}

const std::string& CCUserDefault::getXMLFilePath()
{
    return s_filePath;
}

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    std::string value;
    if (!valueForKey(key, value))
        return defaultValue;
    return value == "true";
}

int CCUserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    std::string value;
    if (!valueForKey(key, value))
        return defaultValue;
    return std::atoi(value.c_str());
}

float CCUserDefault::getFloatForKey(const char* key, float defaultValue)
{
    return (float)getDoubleForKey(key, (double)defaultValue);
}

double CCUserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    std::string value;
    if (!valueForKey(key, value))
        return defaultValue;
    return std::atof(value.c_str());
}

std::string CCUserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    std::string value;
    if (!valueForKey(key, value))
        return defaultValue;
    return value;
}

void CCUserDefault::setBoolForKey(const char* key, bool value)
{
    storeValueForKey(key, value ? "true" : "false");
}

void CCUserDefault::setIntegerForKey(const char* key, int value)
{
    char text[50];
    std::snprintf(text, sizeof(text), "%d", value);
    storeValueForKey(key, text);
}

void CCUserDefault::setFloatForKey(const char* key, float value)
{
    setDoubleForKey(key, (double)value);
}

void CCUserDefault::setDoubleForKey(const char* key, double value)
{
    // "%f" of a huge magnitude runs to hundreds of digits; the text is never cut.
    char text[400];
    std::snprintf(text, sizeof(text), "%f", value);
    storeValueForKey(key, text);
}

void CCUserDefault::setStringForKey(const char* key, const std::string& value)
{
    storeValueForKey(key, value.c_str());
}

}  // namespace engine

namespace engine {

void CCUserDefault::setStringForKey(const char* key, const char* value)
{
    storeValueForKey(key, value);
}

}  // namespace engine
