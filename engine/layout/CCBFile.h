#ifndef ENGINE_LAYOUT_CCBFILE_H
#define ENGINE_LAYOUT_CCBFILE_H

#include "engine/scene/CCNode.h"

namespace engine {
namespace extension {

// Stands for a nested layout file while its record is read; the reader then
// puts the embedded node (the nested file's root) in its place.
class CCBFile : public CCNode {
public:
    static CCBFile* create();
    ~CCBFile() override;

    CCNode* getEmbeddedNode() const { return m_pEmbeddedNode; }
    // Retains the new node, releases the old one.
    void setEmbeddedNode(CCNode* node);

private:
    CCNode* m_pEmbeddedNode = nullptr;
};

}  // namespace extension
}  // namespace engine

#endif
