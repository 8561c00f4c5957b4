#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITEANIMATION_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITEANIMATION_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engine {

// A layered key-frame timeline read from a ".hanims" XML file: items (named
// rectangles of a sprite sheet placed in their symbol), symbols (which item
// they show), named animations (frame ranges), events (texts on frames) and
// layers of key frames placing symbol instances ("elements"). Reading keeps
// whatever the file gives before its first missing piece; a missing or
// malformed file gives an empty animation. Immutable once read.
class CCHierarchiesSpriteAnimation {
public:
    struct Item {
        std::string name;  // full name of a sheet rectangle
        float left = 0.0f;  // bottom-left corner in the symbol, y downward
        float bottom = 0.0f;
        int dyeingPartItemIndex = -1;  // item drawn over this one in the dye colour; -1 none
    };

    struct Symbol {
        std::string name;
        int defaultItemIndex = 0;
    };

    struct AnimationInfo {
        std::string name;
        int startFrameIndex = 0;
        int endFrameIndex = 0;
        bool loop = false;
    };

    struct Event {
        int frameId = 0;
        std::string content;
    };

    // One instance of a symbol in a key frame. Positions and the anchor use
    // y downward; angles are degrees. The colour of a channel is
    // percent × 255 + amount, clamped to 0…255.
    struct Element {
        int symbolIndex = 0;
        float x = 0.0f;
        float y = 0.0f;
        float anchorX = 0.0f;
        float anchorY = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float rotation = 0.0f;  // nan: the skews tween as angles
        float skewX = 0.0f;
        float skewY = 0.0f;
        int depth = 0;
        float alphaPercent = 1.0f;
        int alphaAmount = 0;
        float redPercent = 1.0f;
        int redAmount = 0;
        float greenPercent = 1.0f;
        int greenAmount = 0;
        float bluePercent = 1.0f;
        int blueAmount = 0;
    };

    struct KeyFrame {
        int id = 0;  // first frame covered
        int duration = 0;  // frames covered
        std::vector<Element> elements;
        bool isMotion = false;  // tweens towards the next key frame
    };

    struct Layer {
        std::string name;
        std::vector<KeyFrame> keyFrames;
    };

    // An empty animation.
    CCHierarchiesSpriteAnimation();
    // Reads the animation from the file, found through the file utilities.
    explicit CCHierarchiesSpriteAnimation(const char* fileName);
    virtual ~CCHierarchiesSpriteAnimation();

    // Reads an animation held in memory into this (empty) animation;
    // `fileName` only names it in log lines.
    void readData(const unsigned char* data, size_t size, const char* fileName = "");

    const std::string& getVersion() const { return m_version; }
    int getFrameRate() const { return m_frameRate; }
    // The largest end frame of the animations, plus one.
    unsigned int getFrameCount() const { return m_lastFrame + 1; }
    unsigned int getLastFrame() const { return m_lastFrame; }

    // True and a copy in `out`, or false with `out` untouched.
    bool getAnimation(const std::string& name, AnimationInfo& out) const;
    // Indices are compared unsigned, so a negative one is out of range.
    bool getItem(int index, Item& out) const;
    bool getSymbol(int index, Symbol& out) const;
    unsigned int getSymbolCount() const { return static_cast<unsigned int>(m_symbols.size()); }
    // The first event (file order) on the frame.
    bool getEvent(int frameId, Event& out) const;

    // Null-returning forms of the lookups, for the per-frame paths.
    const Item* findItem(int index) const;
    const Symbol* findSymbol(int index) const;

    const std::vector<Item>& getItems() const { return m_items; }
    const std::vector<Symbol>& getSymbols() const { return m_symbols; }
    const std::map<std::string, AnimationInfo>& getAnimations() const { return m_animations; }
    const std::vector<Layer>& getLayers() const { return m_layers; }
    const std::vector<Event>& getEvents() const { return m_events; }

    // Samples every layer at `frame`: appends one element list per layer
    // (tweened where a single-element motion key frame leads to another
    // single-element key frame) and returns the number of elements
    // appended; -1, with `output` untouched, past the last frame.
    int getFrameElements(unsigned int frame, std::vector<std::vector<Element>>& output) const;

private:
    void read(std::vector<char>& text, const char* fileName);

    std::string m_version;
    int m_frameRate = 0;
    std::vector<Item> m_items;
    std::map<std::string, AnimationInfo> m_animations;
    std::vector<Layer> m_layers;
    std::vector<Symbol> m_symbols;
    std::vector<Event> m_events;
    unsigned int m_lastFrame = 0;
};

}  // namespace engine

#endif
