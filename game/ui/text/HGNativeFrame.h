#pragma once

namespace engine {
class CCNode;
}

// Where a platform control lies over the GL view: whole view points, origin
// at the view's top-left corner.
struct HGNativeFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const HGNativeFrame& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const HGNativeFrame& other) const { return !(*this == other); }
};

// The frame of the node's box (0, 0, content size) in the world: flipped to
// a top-left origin against the window height (whole points), scaled by the
// GL view's design-to-frame factors over the content scale factor, each
// value cut to a whole number.
HGNativeFrame hgNativeFrameOfNode(engine::CCNode* node);

// The GL view gives the keyboard up (the window's text input ends); true.
bool hgResignGLView();
// How far (design points) a panel rises out of the keyboard's way while one
// of its fields takes the keys, for the rise it would take over an on-screen
// keyboard: no further than the keyboard the GL view reports reaches up the
// window. Every panel that makes room for the keyboard asks here, so none
// moves on the desktop, whose keyboard covers nothing: 0 there.
float hgKeyboardRise(float wanted);
// Font size of a platform control for a node's font size, measured as
// hgNativeFrameOfNode measures the frame (the view's points), so the
// control's text is as large on the screen as the node's would be.
float hgNativeFontSize(float fontSize);
