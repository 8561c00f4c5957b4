#ifndef ENGINE_LAYOUT_CCNODELOADERLIBRARY_H
#define ENGINE_LAYOUT_CCNODELOADERLIBRARY_H

#include <map>
#include <string>

#include "engine/base/CCObject.h"

namespace engine {

class CCString;

namespace extension {

class CCNodeLoader;

// Class name -> node loader: how the reader finds the loader of each record.
class CCNodeLoaderLibrary : public CCObject {
public:
    CCNodeLoaderLibrary() = default;
    ~CCNodeLoaderLibrary() override;

    static CCNodeLoaderLibrary* create();
    // The process-wide library with the standard loaders; never destroyed.
    static CCNodeLoaderLibrary* sharedLoaderLibrary();
    // A new autoreleased library with the standard loaders.
    static CCNodeLoaderLibrary* createDefaultLibrary();

    // The loaders of the engine's own node classes.
    void registerStandardLoaders();
    // The first loader registered under a name stays; a later one is
    // neither stored nor retained, so registering again is harmless.
    void registerLoader(const char* className, CCNodeLoader* loader);
    void registerLoader(CCString* className, CCNodeLoader* loader);
    // Null when nothing is registered under the name.
    CCNodeLoader* findLoader(const char* className) const;
    void releaseAllLoaders();

private:
    std::map<std::string, CCNodeLoader*> m_loaders;
};

}  // namespace extension
}  // namespace engine

#endif
