/*
 * Makes an autoreleased placeholder node that owns one reference to its embedded node.
 */
#include "engine/layout/CCBFile.h"

namespace engine {
namespace extension {

CCBFile* CCBFile::create()
{
    CCBFile* file = new CCBFile();
    file->autorelease();
    return file;
}

CCBFile::~CCBFile()
{
    if (m_pEmbeddedNode)
        m_pEmbeddedNode->release();
}

void CCBFile::setEmbeddedNode(CCNode* node)
{
    // Retain first: setting the same node again must not free it.
    if (node)
        node->retain();
    if (m_pEmbeddedNode)
        m_pEmbeddedNode->release();
    m_pEmbeddedNode = node;
}

}  // namespace extension
}  // namespace engine
