#ifndef ENGINE_LAYOUT_CCNODELOADERLISTENER_H
#define ENGINE_LAYOUT_CCNODELOADERLISTENER_H

namespace engine {

class CCNode;

namespace extension {

class CCNodeLoader;

// Told once a node and its whole subtree have been read.
class CCNodeLoaderListener {
public:
    virtual ~CCNodeLoaderListener() = default;
    virtual void nodeDidLoad(CCNode* node, CCNodeLoader* loader) = 0;
};

}  // namespace extension
}  // namespace engine

#endif
