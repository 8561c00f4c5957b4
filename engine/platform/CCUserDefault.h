#ifndef ENGINE_BASE_CCUSERDEFAULT_H
#define ENGINE_BASE_CCUSERDEFAULT_H

#include <string>

namespace engine {

// The persistent settings store: "UserDefault.xml" in the writable folder, an
// XML document whose root "userDefaultRoot" holds one element per key with
// the value as its text. Read once, changed in memory, written by flush.
// A damaged file yields what libxml2 can recover from it; a file with nothing
// readable, or one that declares a DTD, is replaced by an empty store on the
// next flush. A value is its element's own text: entity references and
// nested elements in it are not read.
class CCUserDefault {
public:
    // The store, or null when the settings file is missing and cannot be made.
    static CCUserDefault* sharedUserDefault();
    // Flushes and drops the store; the next sharedUserDefault reads the file
    // again (from the writable folder as it is then).
    static void purgeSharedUserDefault();

    ~CCUserDefault();

    // Getters give the default when the key is null or has no element; an
    // element without text gives the empty text's value.
    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.0f);
    double getDoubleForKey(const char* key, double defaultValue = 0.0);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");

    // Setters change the document in memory only: "true"/"false", "%d", "%f".
    // A key that is not an XML element name is refused with a log line.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void setStringForKey(const char* key, const char* value);  // null stores nothing

    // Writes the whole document to the settings file through a temporary file
    // and a rename. True when it is on disk; false when nothing is loaded or
    // the write failed (the old file then stays as it was).
    bool flush();

    static const std::string& getXMLFilePath();

private:
    CCUserDefault() = default;
};

}  // namespace engine

#endif
