/*
 * Maps class names to node loaders, fills the map with the engine's standard ones and answers
 * lookups by name. Both registerLoader overloads end in the const char* one, where a stored loader
 * gains one reference; releaseAllLoaders, which the destructor also runs, gives those references
 * back. The first loader stored under a name wins, so the order of registration decides what
 * findLoader returns.
 */
#include "engine/layout/CCNodeLoaderLibrary.h"

#include "engine/base/CCString.h"
#include "engine/layout/CCBFileLoader.h"
#include "engine/layout/CCControlButtonLoader.h"
#include "engine/layout/CCLabelBMFontLoader.h"
#include "engine/layout/CCLabelTTFLoader.h"
#include "engine/layout/CCLayerColorLoader.h"
#include "engine/layout/CCLayerGradientLoader.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCMenuItemImageLoader.h"
#include "engine/layout/CCMenuLoader.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCParticleSystemQuadLoader.h"
#include "engine/layout/CCScale9SpriteLoader.h"
#include "engine/layout/CCScrollViewLoader.h"
#include "engine/layout/CCSpriteLoader.h"

namespace engine {
namespace extension {

CCNodeLoaderLibrary::~CCNodeLoaderLibrary()
{
    releaseAllLoaders();
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::create()
{
    CCNodeLoaderLibrary* library = new CCNodeLoaderLibrary();
    library->autorelease();
    return library;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::sharedLoaderLibrary()
{
    static CCNodeLoaderLibrary* shared = nullptr;
    if (!shared) {
        // Not autoreleased, unlike create(): the reference from new is kept for good, so the pool
        // cannot delete the library while this static pointer still refers to it.
        shared = new CCNodeLoaderLibrary();
        shared->registerStandardLoaders();
    }
    return shared;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::createDefaultLibrary()
{
    CCNodeLoaderLibrary* library = create();
    library->registerStandardLoaders();
    return library;
}

// To use a custom loader under one of these names, register it on an empty library from create()
// before calling this. After createDefaultLibrary() the name is already taken and the custom
// loader would be ignored.
void CCNodeLoaderLibrary::registerStandardLoaders()
{
    registerLoader("CCNode", CCNodeLoader::create());
    registerLoader("CCLayer", CCLayerLoader::create());
    registerLoader("CCLayerColor", CCLayerColorLoader::create());
    registerLoader("CCLayerGradient", CCLayerGradientLoader::create());
    registerLoader("CCSprite", CCSpriteLoader::create());
    registerLoader("CCLabelBMFont", CCLabelBMFontLoader::create());
    registerLoader("CCLabelTTF", CCLabelTTFLoader::create());
    registerLoader("CCScale9Sprite", CCScale9SpriteLoader::create());
    registerLoader("CCScrollView", CCScrollViewLoader::create());
    registerLoader("CCBFile", CCBFileLoader::create());
    registerLoader("CCMenu", CCMenuLoader::create());
    registerLoader("CCMenuItemImage", CCMenuItemImageLoader::create());
    registerLoader("CCControlButton", CCControlButtonLoader::create());
    registerLoader("CCParticleSystemQuad", CCParticleSystemQuadLoader::create());
}

void CCNodeLoaderLibrary::registerLoader(const char* className, CCNodeLoader* loader)
{
    if (!className || !loader)
        return;
    // The second member tells whether the entry is new. Retaining only then keeps one reference
    // per entry, which matches the single release in releaseAllLoaders.
    if (m_loaders.emplace(className, loader).second)
        loader->retain();
}

void CCNodeLoaderLibrary::registerLoader(CCString* className, CCNodeLoader* loader)
{
    if (className)
        registerLoader(className->getCString(), loader);
}

CCNodeLoader* CCNodeLoaderLibrary::findLoader(const char* className) const
{
    if (!className)
        return nullptr;
    const auto found = m_loaders.find(className);
    return found == m_loaders.end() ? nullptr : found->second;
}

void CCNodeLoaderLibrary::releaseAllLoaders()
{
    for (auto& entry : m_loaders)
        entry.second->release();
    // Emptying the map stops a later call, such as the destructor's, from releasing the same
    // loaders twice.
    m_loaders.clear();
}

}  // namespace extension
}  // namespace engine
