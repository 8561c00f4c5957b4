/*
 * Feeds XML text to libxml2's SAX parser and passes element and text events on to the reader's
 * delegator. The reader itself travels as the parser's user context, which is how the plain
 * callbacks find it again. Events arrive during the parse, so a delegator may have received some
 * before a failure is reported.
 */
#include "engine/base/CCSAXParser.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCFileUtils.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>

namespace engine {

namespace {

// Attributes come as alternating names and values ended by a null, or as a null pointer when the
// element has none.
void onStartElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (reader->delegator())
        reader->delegator()->startElement(reader, (const char*)name, (const char**)attributes);
}

void onEndElement(void* context, const xmlChar* name)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (reader->delegator())
        reader->delegator()->endElement(reader, (const char*)name);
}

// The text is not null-terminated, so length must be respected, and one run of text may arrive in
// several calls.
void onText(void* context, const xmlChar* text, int length)
{
    CCSAXReader* reader = static_cast<CCSAXReader*>(context);
    if (reader->delegator())
        reader->delegator()->textHandler(reader, (const char*)text, length);
}

// Without these libxml2 prints its complaints to standard error.
void onDiagnostic(void*, const char*, ...) {}

} // namespace

bool CCSAXReader::init(const char*)
{
    return true;
}

bool CCSAXReader::parseBuffer(const char* text, int length)
{
    LIBXML_TEST_VERSION
    if (!text || length <= 0)
        return false;
    xmlSAXHandler handler;
    // Callbacks left null are skipped by the parser.
    std::memset(&handler, 0, sizeof(handler));
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElement = onStartElement;
    handler.endElement = onEndElement;
    handler.characters = onText;
    handler.warning = onDiagnostic;
    handler.error = onDiagnostic;
    handler.fatalError = onDiagnostic;
    if (xmlSAXUserParseMemory(&handler, this, text, length) != 0) {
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
    // The size is checked before the cast, as the parser takes an int length. An empty file fails
    // in parseBuffer.
    bool ok = size <= (unsigned long)INT_MAX && parseBuffer((const char*)bytes, (int)size);
    delete[] bytes;
    return ok;
}

} // namespace engine
