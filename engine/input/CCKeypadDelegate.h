#ifndef ENGINE_SCENE_CCKEYPADDELEGATE_H
#define ENGINE_SCENE_CCKEYPADDELEGATE_H

namespace engine {

// Receiver of the keypad's back and menu keys. Every delegate must also be a
// CCObject: its handler retains it.
class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;

    virtual void onBackKey() { }
    virtual void onMenuKey() { }
};

}  // namespace engine

#endif
