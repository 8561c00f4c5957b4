/*
 * Loads a layered key-frame animation from XML into plain tables and samples those tables by
 * frame. The file constructor and readData both end in read, which fills items, symbols,
 * animations, events and layers in that fixed order and returns at the first missing section. The
 * last frame is worked out at the very end of read, from the animations' end frames, and
 * getFrameElements uses it as its upper bound. The find methods return pointers into the object's
 * own vectors, so these hold only while the object lives and is not read into again.
 */
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"

#include "engine/hierarchies/CCHierarchiesInterpolation.h"
#include "engine/hierarchies/HierarchiesXml.h"

namespace engine {

using namespace hierarchies_detail;
using Node = rapidxml::xml_node<>;

namespace {

// The children of `container` named `element`, in document order, each read
// by `readOne` until the first one it cannot read completely.
template <class ReadOne> void readRows(Node* container, const char* element, ReadOne readOne)
{
    // A row that fails ends only this list, not the whole read. If the third of five rows is
    // incomplete, the first two are kept and the caller carries on with its next section.
    for (Node* node = container ? container->first_node(element) : nullptr; node;
         node = node->next_sibling(element)) {
        if (!readOne(node))
            return;
    }
}

bool readItem(Node* node, CCHierarchiesSpriteAnimation::Item& item)
{
    const char* name = nullptr;
    // The item is filled attribute by attribute, so a failure can leave it half set; the caller
    // drops it in that case.
    if (!attributeText(node, "name", name) || !attributeReal(node, "left", item.left) ||
        !attributeReal(node, "bottom", item.bottom) ||
        !attributeInt(node, "dyeingPartItemIndex", item.dyeingPartItemIndex))
        return false;
    item.name = name;
    return true;
}

bool readElement(Node* node, CCHierarchiesSpriteAnimation::Element& e)
{
    // One failing attribute fails the whole element, and the chain stops there. Every attribute is
    // therefore required in the file, and the defaults of Element never fill a gap.
    return attributeInt(node, "symbolIndex", e.symbolIndex) && attributeReal(node, "x", e.x) &&
        attributeReal(node, "y", e.y) && attributeReal(node, "anchorX", e.anchorX) &&
        attributeReal(node, "anchorY", e.anchorY) && attributeReal(node, "scaleX", e.scaleX) &&
        attributeReal(node, "scaleY", e.scaleY) && attributeReal(node, "rotation", e.rotation) &&
        attributeReal(node, "skewX", e.skewX) && attributeReal(node, "skewY", e.skewY) &&
        attributeInt(node, "depth", e.depth) && attributeReal(node, "color_alpha_percent", e.alphaPercent) &&
        attributeInt(node, "color_alpha_amount", e.alphaAmount) &&
        attributeReal(node, "color_red_percent", e.redPercent) &&
        attributeInt(node, "color_red_amount", e.redAmount) &&
        attributeReal(node, "color_green_percent", e.greenPercent) &&
        attributeInt(node, "color_green_amount", e.greenAmount) &&
        attributeReal(node, "color_blue_percent", e.bluePercent) &&
        attributeInt(node, "color_blue_amount", e.blueAmount);
}

}  // namespace

CCHierarchiesSpriteAnimation::CCHierarchiesSpriteAnimation() = default;

CCHierarchiesSpriteAnimation::CCHierarchiesSpriteAnimation(const char* fileName)
{
    std::vector<char> text = loadText(fileName);
    read(text, fileName);
}

CCHierarchiesSpriteAnimation::~CCHierarchiesSpriteAnimation() = default;

void CCHierarchiesSpriteAnimation::readData(const unsigned char* data, size_t size, const char* fileName)
{
    std::vector<char> text = textOf(data, size);
    read(text, fileName);
}

void CCHierarchiesSpriteAnimation::read(std::vector<char>& text, const char* fileName)
{
    // rapidxml keeps names and values as pointers into the parsed text, so the text must outlive
    // the document and every string kept after this method has to be copied into a std::string.
    rapidxml::xml_document<> document;
    if (!parseText(document, text, fileName))
        return;
    Node* root = document.first_node("Hierarchies");
    const char* version = nullptr;
    if (!attributeText(root, "version", version))
        return;
    // Stored before the frame rate is checked, so a file that fails on the next test still keeps
    // its version.
    m_version = version;
    if (!attributeInt(root, "frameRate", m_frameRate))
        return;

    Node* items = childElement(root, "items");
    if (!items)
        return;
    // A row's position becomes the index that findItem takes. Stopping at a bad row, rather than
    // skipping it, keeps later items from sliding down to an index meant for another.
    readRows(items, "Item", [this](Node* node) {
        Item item;
        if (!readItem(node, item))
            return false;
        m_items.push_back(item);
        return true;
    });

    Node* symbols = childElement(root, "symbols");
    if (!symbols)
        return;
    readRows(symbols, "Symbol", [this](Node* node) {
        const char* name = nullptr;
        Symbol symbol;
        if (!attributeText(node, "name", name) ||
            !attributeInt(node, "defaultItemIndex", symbol.defaultItemIndex))
            return false;
        symbol.name = name;
        m_symbols.push_back(symbol);
        return true;
    });

    Node* anims = childElement(root, "anims");
    if (!anims)
        return;
    readRows(anims, "Animation", [this](Node* node) {
        const char* name = nullptr;
        AnimationInfo info;
        if (!attributeText(node, "name", name) ||
            !attributeInt(node, "startFrameIndex", info.startFrameIndex) ||
            !attributeInt(node, "endFrameIndex", info.endFrameIndex) ||
            !attributeFlag(node, "loop", info.loop))
            return false;
        info.name = name;
        m_animations.emplace(info.name, info);  // the first of a name wins
        return true;
    });

    Node* events = childElement(root, "events");
    // Returning here, or at the layers check below, leaves m_lastFrame at 0 although animations
    // may already be stored.
    if (!events)
        return;
    readRows(events, "Event", [this](Node* node) {
        const char* content = nullptr;
        Event event;
        if (!attributeInt(node, "frameId", event.frameId) || !attributeText(node, "content", content))
            return false;
        event.content = content;
        m_events.push_back(event);
        return true;
    });

    Node* layers = childElement(root, "layers");
    if (!layers)
        return;
    readRows(layers, "Layer", [this](Node* layerNode) {
        const char* name = nullptr;
        if (!attributeText(layerNode, "name", name))
            return false;
        Layer layer;
        layer.name = name;
        // The result of the inner reading is not passed on: a bad key frame ends this layer's
        // list, but the layer is still kept with the key frames before it. The same holds one
        // level down for elements within a key frame.
        readRows(layerNode, "KeyFrame", [&layer](Node* keyNode) {
            KeyFrame keyFrame;
            if (!attributeInt(keyNode, "id", keyFrame.id) ||
                !attributeInt(keyNode, "duration", keyFrame.duration) ||
                !attributeFlag(keyNode, "isMotion", keyFrame.isMotion))
                return false;
            readRows(keyNode, "Element", [&keyFrame](Node* elementNode) {
                Element element;
                if (!readElement(elementNode, element))
                    return false;
                keyFrame.elements.push_back(element);
                return true;
            });
            layer.keyFrames.push_back(std::move(keyFrame));
            return true;
        });
        m_layers.push_back(std::move(layer));
        return true;
    });

    // With end frames 10, 40 and 25 the last frame becomes 40 and the frame count 41. Without
    // animations it stays 0, which still leaves frame 0 to sample.
    unsigned int last = 0;
    for (const auto& entry : m_animations) {
        const unsigned int end = static_cast<unsigned int>(entry.second.endFrameIndex);
        if (end > last)
            last = end;
    }
    m_lastFrame = last;
}

bool CCHierarchiesSpriteAnimation::getAnimation(const std::string& name, AnimationInfo& out) const
{
    auto found = m_animations.find(name);
    if (found == m_animations.end())
        return false;
    out = found->second;
    return true;
}

const CCHierarchiesSpriteAnimation::Item* CCHierarchiesSpriteAnimation::findItem(int index) const
{
    // The conversion turns -1 into the largest unsigned value, so the single comparison below
    // rejects both negative and too large indices.
    const unsigned int i = static_cast<unsigned int>(index);
    return i < m_items.size() ? &m_items[i] : nullptr;
}

const CCHierarchiesSpriteAnimation::Symbol* CCHierarchiesSpriteAnimation::findSymbol(int index) const
{
    const unsigned int i = static_cast<unsigned int>(index);
    return i < m_symbols.size() ? &m_symbols[i] : nullptr;
}

bool CCHierarchiesSpriteAnimation::getItem(int index, Item& out) const
{
    const Item* item = findItem(index);
    if (!item)
        return false;
    out = *item;
    return true;
}

bool CCHierarchiesSpriteAnimation::getSymbol(int index, Symbol& out) const
{
    const Symbol* symbol = findSymbol(index);
    if (!symbol)
        return false;
    out = *symbol;
    return true;
}

bool CCHierarchiesSpriteAnimation::getEvent(int frameId, Event& out) const
{
    // A linear scan, so a second event on the same frame is reachable only through getEvents.
    for (const Event& event : m_events) {
        if (event.frameId == frameId) {
            out = event;
            return true;
        }
    }
    return false;
}

int CCHierarchiesSpriteAnimation::getFrameElements(
    unsigned int frame, std::vector<std::vector<Element>>& output) const
{
    // The last frame itself is still sampled. The test comes before anything is appended, which
    // keeps output untouched on -1.
    if (frame > m_lastFrame)
        return -1;
    int count = 0;
    for (const Layer& layer : m_layers) {
        // A list is added even when no key frame covers the frame, so lists stay in step with
        // layers. Their positions are offset by whatever output already held.
        output.emplace_back();
        std::vector<Element>& list = output.back();
        const std::vector<KeyFrame>& keyFrames = layer.keyFrames;
        for (size_t k = 0; k < keyFrames.size(); ++k) {
            const KeyFrame& key = keyFrames[k];
            const unsigned int id = static_cast<unsigned int>(key.id);
            const unsigned int duration = static_cast<unsigned int>(key.duration);
            // The range is half open: id 10 with duration 5 covers frames 10 to 14. A duration of
            // 0 covers nothing.
            if (!(id <= frame && frame < id + duration))
                continue;
            // Elements are not matched between key frames, so tweening needs exactly one on each
            // side. Excluding duration 1 keeps the divisor below from being zero.
            const bool tween = key.isMotion && key.elements.size() == 1 && duration != 1 &&
                k + 1 < keyFrames.size() && keyFrames[k + 1].elements.size() == 1;
            if (tween) {
                // With id 10 and duration 5, frame 10 gives 0, frame 12 gives 0.5 and frame 14
                // gives 1, so the end of the tween is reached on the last covered frame and not on
                // the next key frame.
                const float t = static_cast<float>(frame - id) / static_cast<float>(duration - 1);
                list.push_back(
                    ccHierarchiesInterpolateElement(key.elements[0], keyFrames[k + 1].elements[0], t));
            } else {
                list.insert(list.end(), key.elements.begin(), key.elements.end());
            }
            // The first covering key frame in file order wins; later ones that overlap it are
            // ignored.
            break;
        }
        count += static_cast<int>(list.size());
    }
    return count;
}

}  // namespace engine
