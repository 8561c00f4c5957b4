#ifndef ENGINE_BASE_CCSAXPARSER_H
#define ENGINE_BASE_CCSAXPARSER_H

namespace engine {

class CCSAXReader;

// Receives the events of a CCSAXReader. `context` is the reader.
class CCSAXDelegator {
public:
    // `attributes`: null-terminated array of alternating names and values.
    virtual void startElement(void* context, const char* name, const char** attributes) = 0;
    virtual void endElement(void* context, const char* name) = 0;
    // A run of character data, not zero-terminated.
    virtual void textHandler(void* context, const char* text, int length) = 0;

protected:
    ~CCSAXDelegator() = default;
};

// Streams an XML text to a delegator.
class CCSAXReader {
public:
    CCSAXReader() = default;

    // The text's own declaration (or UTF-8) decides the encoding.
    bool init(const char* encoding);
    void attachDelegator(CCSAXDelegator* delegator) { m_pDelegator = delegator; }

    // False on a parse error (events before the error stay delivered) and for
    // empty input.
    bool parseBuffer(const char* text, int length);
    // Reads the whole file at `path` (already resolved) and parses it.
    bool parseFile(const char* path);

    CCSAXDelegator* delegator() const { return m_pDelegator; }

private:
    CCSAXDelegator* m_pDelegator = nullptr;
};

}  // namespace engine

#endif
