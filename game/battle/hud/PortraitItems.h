#pragma once

#include <string>
#include <vector>

namespace engine {
class CCNode;
}

// The items of the battle's queue of round portraits. A samurai acts in many
// rounds: its item (the layout "hud_b_role_item.ccbi" with the portrait
// picture in the layout's holder) is read once, and the later rounds of the
// same samurai get copies of it, a few sprites each instead of a layout
// read and a loader library.
class PortraitItems {
public:
    // One autoreleased item per name, in order, the layout read with
    // `owner` as its owner and the picture "char/" + name added to the
    // layout's child `holderTag`. An empty name, or a layout that cannot be
    // read, gives an empty sprite: the round keeps its place with no width.
    static std::vector<engine::CCNode*> build(
        const std::vector<std::string>& names, engine::CCNode* owner, int holderTag);

    // An autoreleased copy of a tree made only of plain nodes and sprites
    // (their placement, look and tags); null when the tree holds any other
    // class, which a copy could not do justice to.
    static engine::CCNode* copyTree(engine::CCNode* model);
};
