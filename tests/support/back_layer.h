#pragma once
// A standard-touch layer at priority 0 that counts the touches reaching it:
// put under the nodes a touch test is about, it shows which touches nobody
// above claimed.

#include "engine/base/CCSet.h"
#include "engine/scene/CCLayer.h"

namespace vmtest {

class BackLayer : public engine::CCLayer {
public:
    static BackLayer* make()
    {
        BackLayer* layer = new BackLayer();
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    void touchesBegan(engine::CCSet*, engine::CCEvent*) override { ++began; }
    int began = 0;
};

}  // namespace vmtest
