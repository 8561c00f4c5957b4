#pragma once

// Private to the platform sources (and their tests): keeps the library's
// headers out of the engine's public ones.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

namespace engine {

// The functions of libxml2 the engine calls (property lists, the SAX reader,
// the settings file). libxml2 and the ICU libraries it brings are opened on
// the first read, not at start-up: nothing before the first frame needs them.
struct CCXmlLibrary {
    decltype(&::xmlAddChild) AddChild = nullptr;
    decltype(&::xmlCheckUTF8) CheckUTF8 = nullptr;
    decltype(&::xmlCheckVersion) CheckVersion = nullptr;
    decltype(&::xmlCtxtReadFile) CtxtReadFile = nullptr;
    decltype(&::xmlDocDumpMemory) DocDumpMemory = nullptr;
    decltype(&::xmlDocGetRootElement) DocGetRootElement = nullptr;
    decltype(&::xmlDocSetRootElement) DocSetRootElement = nullptr;
    decltype(&::xmlFreeDoc) FreeDoc = nullptr;
    decltype(&::xmlFreeNode) FreeNode = nullptr;
    decltype(&::xmlFreeParserCtxt) FreeParserCtxt = nullptr;
    decltype(&::xmlNewChild) NewChild = nullptr;
    decltype(&::xmlNewDoc) NewDoc = nullptr;
    decltype(&::xmlNewNode) NewNode = nullptr;
    decltype(&::xmlNewParserCtxt) NewParserCtxt = nullptr;
    decltype(&::xmlNewText) NewText = nullptr;
    decltype(&::xmlNodeGetContent) NodeGetContent = nullptr;
    decltype(&::xmlReadMemory) ReadMemory = nullptr;
    decltype(&::xmlSAXUserParseMemory) SAXUserParseMemory = nullptr;
    decltype(&::xmlStopParser) StopParser = nullptr;
    decltype(&::xmlUnlinkNode) UnlinkNode = nullptr;
    decltype(&::xmlValidateNameValue) ValidateNameValue = nullptr;
    // The library's deallocator for what it hands out (xmlFree), read from
    // its variable once the library is open.
    xmlFreeFunc Free = nullptr;
};

// The table, opened on the first call from any thread; null when libxml2 or
// one of its functions is missing (logged once), and the caller's reading or
// writing of XML fails.
const CCXmlLibrary* ccXmlLibrary();

}  // namespace engine
