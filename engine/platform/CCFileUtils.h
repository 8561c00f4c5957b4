#ifndef ENGINE_BASE_CCFILEUTILS_H
#define ENGINE_BASE_CCFILEUTILS_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct _xmlNode;

namespace engine {

class CCArray;
class CCDictionary;
class CCObject;

// Finding resource files, reading whole files, the writable folder and the
// conversion of XML property lists into engine containers.
class CCFileUtils {
public:
    static CCFileUtils* sharedFileUtils();
    static void purgeSharedFileUtils();

    // Forgets the remembered bundle lookups (the director's purge, a change
    // of content scale).
    void clearPathCache();

    // Stores the directory, with "/" appended when it is not empty and lacks one.
    void setResourceDirectory(const char* directory);
    const std::string& getResourceDirectory() const { return m_resourceDirectory; }

    // Absolute paths come back unchanged. A relative one is looked up in the
    // resources, first in resource directory + its directory part, then in
    // its directory part alone; when neither holds it, it comes back as given.
    // The text lives until the current autorelease pool drains.
    const char* fullPathFromRelativePath(const char* path);

    // `fileName` in the folder of `relativeFile` (resolved as above). The text
    // lives until the current autorelease pool drains.
    const char* fullPathFromRelativeFile(const char* fileName, const char* relativeFile);

    // Reads the whole file at `path` (not resolved) into a new[] buffer that
    // the caller frees with delete[]; *size receives the bytes read. The buffer
    // is not zero-terminated; an empty file gives a zero-length buffer. When
    // the file cannot be opened: null, *size 0 and, while the failure alert is
    // on, the message box "Get data from file(<path>) failed!".
    unsigned char* loadFileData(const char* path, const char* mode, unsigned long* size);

    static bool isFailureAlertEnabled();
    static void setFailureAlertEnabled(bool enabled);

    // The writable folder, ending in "/".
    std::string getWriteablePath();

    // A new dictionary (one reference, not autoreleased) from a property-list
    // file whose root is a dict; empty when the file is missing or malformed.
    CCDictionary* loadPlistDictionary(const char* path);
    // A new array (one reference) from a property-list file whose root is an
    // array, found in the resources by its name; empty when missing or malformed.
    CCArray* loadPlistArray(const char* path);

    // Converts a property list held in memory: a new CCDictionary or CCArray
    // (one reference) for its root, or null when the bytes are not a
    // well-formed property list.
    static CCObject* parsePlistData(const unsigned char* data, unsigned long size);

    // Convert one property-list value element and store it under `key` /
    // append it. Numbers become their decimal text, true and false "1" and "0";
    // date and data values are left out.
    static void convertPlistDictionary(const char* key, const _xmlNode* value, CCDictionary* dictionary);
    static void convertPlistArray(const _xmlNode* value, CCArray* array);

    // The whole content of the file at `path` (a folder is none); false when
    // it cannot be read. Raises no failure alert, so any thread may ask.
    static bool readFile(const std::string& path, std::vector<char>& bytes);

    // Writes `size` bytes to a temporary file beside `path`, flushes it to
    // disk and renames it into place: the file is whole or untouched. True
    // when the bytes are on disk. The temporary file is new, under a name no
    // one can foresee, and created with `mode` (less the umask): a file or a
    // symbolic link found at its name is never written through, and writers
    // of one path at the same time never share a temporary file. Every file
    // the program writes goes through here.
    static bool writeFileAtomically(
        const std::string& path, const void* data, std::size_t size, int mode = 0644);
    // Removes the temporary files that writes of `path` left behind when
    // their process died mid-write (this process's own, or those of
    // processes that no longer run). Returns how many were removed.
    static int removeStaleTemporaryFiles(const std::string& path);
    // Removes the temporary files of any name in `folder` and, down to
    // `depth` levels, in its subfolders (symbolic links are not followed)
    // that processes which no longer run left behind. Returns how many were
    // removed.
    static int removeStaleTemporaryFilesBelow(const std::string& folder, int depth = 16);

private:
    CCFileUtils() = default;

    std::string m_resourceDirectory;
    // Each relative path's full path (empty: not in the bundle), kept while
    // the bundle's lookups are remembered, for the generation of them it
    // was worked out from.
    std::unordered_map<std::string, std::string> m_resolved;
    unsigned m_resolvedGeneration = 0;
};

}  // namespace engine

#endif
