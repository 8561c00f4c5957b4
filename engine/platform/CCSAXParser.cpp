/*
 * Runs XML text from memory through libxml2's SAX2 parser and passes start tags, end tags and text
 * on to the reader's delegator. parseFile loads the bytes and hands them to parseBuffer, which
 * fills the handler table and gives the reader itself as the context that each forwarding callback
 * casts back. The callbacks run inside the parse call, and the names and attributes they pass on
 * are temporaries, so a delegator must copy what it keeps. With no delegator the text is still
 * checked for well-formedness.
 */
#include "engine/platform/CCSAXParser.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCXmlLibrary.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

namespace {

// A null prefix gives the bare local name; prefix "a" with local name "b" gives "a:b".
std::string qualifiedName(const xmlChar* prefix, const xmlChar* localName)
{
    std::string name = prefix ? std::string((const char*)prefix) + ":" : std::string();
    return name + (const char*)localName;
}

void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int,
    const xmlChar**, int attributeCount, int, const xmlChar** attributes)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (!reader->delegator())
        return;
    // libxml2 hands attributes as (local name, prefix, URI, value start,
    // value end); the delegator wants alternating names and values.
    std::vector<std::string> texts;
    texts.reserve((size_t)attributeCount * 2);
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + i * 5;
        texts.push_back(qualifiedName(attribute[1], attribute[0]));
        // Without entity substitution libxml2 keeps every "&" of a value as
        // "&#38;" (all other references arrive decoded): undo that.
        std::string value((const char*)attribute[3], (size_t)(attribute[4] - attribute[3]));
        // Searching on from at + 1 skips the "&" just written, so "&#38;#38;" becomes "&#38;" and
        // is not decoded a second time.
        for (size_t at = value.find("&#38;"); at != std::string::npos; at = value.find("&#38;", at + 1))
            value.replace(at, 5, "&");
        texts.push_back(value);
    }
    // These pointers lead into the strings of texts, which must stay unchanged until startElement
    // returns.
    std::vector<const char*> list;
    list.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        list.push_back(text.c_str());
    // The null marks the end, as no count is passed: x="1" gives "x", "1", null, and a tag without
    // attributes gives just the null.
    list.push_back(nullptr);
    std::string name = qualifiedName(prefix, localName);
    reader->delegator()->startElement(reader, name.c_str(), list.data());
}

void onEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (reader->delegator())
        reader->delegator()->endElement(reader, qualifiedName(prefix, localName).c_str());
}

// The text is not zero-terminated, so length must go with it, and libxml2 may deliver one run of
// text in several calls.
void onText(void* context, const xmlChar* text, int length)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (reader->delegator())
        reader->delegator()->textHandler(reader, (const char*)text, length);
}

// Without these libxml2 prints its complaints to standard error.
void onDiagnostic(void*, const char*, ...)
{ }

}  // namespace

bool CCSAXReader::init(const char*)
{
    return true;
}

bool CCSAXReader::parseBuffer(const char* text, int length)
{
    if (!text || length <= 0)
        return false;
    const CCXmlLibrary* xml = ccXmlLibrary();
    if (!xml) {
        CCConsoleLog("XML text of %d bytes cannot be read without libxml2", length);
        return false;
    }
    xmlSAXHandler handler;
    // Zeroing leaves the other callbacks null, so comments and processing instructions, for
    // example, are skipped.
    std::memset(&handler, 0, sizeof(handler));
    // libxml2 uses the namespace-aware element callbacks below only when this marker is set.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = onStartElement;
    handler.endElementNs = onEndElement;
    handler.characters = onText;
    handler.warning = onDiagnostic;
    handler.error = onDiagnostic;
    handler.fatalError = onDiagnostic;
    // Callbacks fire as parsing proceeds, so the delegator may already have received elements when
    // this fails.
    if (xml->SAXUserParseMemory(&handler, this, text, length) != 0) {
        CCConsoleLog("XML text of %d bytes is not well-formed", length);
        return false;
    }
    return true;
}

bool CCSAXReader::parseFile(const char* path)
{
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(path, "rt", &size);
    if (!bytes)
        return false;
    // The size is tested before the narrowing to int. An empty file fails in parseBuffer, and the
    // bytes are freed whatever the outcome.
    bool ok = size <= (unsigned long)INT_MAX && parseBuffer((const char*)bytes, (int)size);
    delete[] bytes;
    return ok;
}

}  // namespace engine
