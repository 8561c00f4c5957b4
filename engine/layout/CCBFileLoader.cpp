#include "engine/layout/CCBFileLoader.h"

#include "engine/base/CCString.h"
#include "engine/layout/CCBFile.h"

namespace engine {
namespace extension {

CCBFileLoader* CCBFileLoader::create()
{
    CCBFileLoader* loader = new CCBFileLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCBFileLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCBFile::create();
}

void CCBFileLoader::applyCCBFileProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCNode* fileNode, CCBReader* reader)
{
    // Extra properties may reach a nested root through this loader, so the
    // node is not always a nested file's record.
    CCBFile* file = dynamic_cast<CCBFile*>(node);
    if (file && isProperty(propertyName, "ccbFile"))
        file->setEmbeddedNode(fileNode);
    else
        CCNodeLoader::applyCCBFileProperty(node, parent, propertyName, fileNode, reader);
}

}  // namespace extension
}  // namespace engine
