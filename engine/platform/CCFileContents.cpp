// Factories that read containers and texts from files. Kept apart from the
// containers themselves so that code using only the containers does not pull
// in the file layer.
#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"

namespace engine {

CCArray* CCArray::createWithContentsOfFile(const char* fileName)
{
    CCArray* array = CCFileUtils::sharedFileUtils()->loadPlistArray(fileName);
    if (array)
        array->autorelease();
    return array;
}

CCDictionary* CCDictionary::createRetainedWithContentsOfFile(const char* fileName)
{
    return CCFileUtils::sharedFileUtils()->loadPlistDictionary(fileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* fileName)
{
    CCDictionary* dict = createRetainedWithContentsOfFile(fileName);
    if (dict)
        dict->autorelease();
    return dict;
}

CCString* CCString::createWithContentsOfFile(const char* fileName)
{
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(fileName, "rb", &size);
    if (!bytes)
        return nullptr;
    CCString* text = createWithData(bytes, size);
    delete[] bytes;
    return text;
}

}  // namespace engine
