/*
 * Draws one frame of a layered animation by turning sampled elements into quads and handing them
 * to a texture atlas. Showing a frame either copies quads already built for the same animation
 * file or samples and builds them, then derives anchor and content size from the bounds, and
 * finally finishes the quads for this sprite. Built quads carry markers in their texture
 * coordinates instead of real ones, so they can be shared between sprites with different sheets,
 * colours and opacities; finishing replaces the markers and must run once per fresh copy. Changes
 * of colour, opacity or texture therefore show the current frame again from the marked quads.
 * Drawing only uploads the finished quads and sets up transform, shader and blending.
 */
#include "engine/hierarchies/CCHierarchiesSprite.h"

#include <algorithm>
#include <cmath>

#include "engine/hierarchies/CCHierarchiesInterpolation.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimationCache.h"
#include "engine/hierarchies/CCHierarchiesSpriteRuntimeAnimationCache.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheetCache.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"

namespace engine {

namespace {

// White leaves colours unchanged when tinting, so it serves as the neutral start for the sprite's
// colour and for the dye colours.
const ccColor3B kWhite = {255, 255, 255};

// The atlas room a sprite asks for at first.
constexpr unsigned int kInitialCapacity = 40;

// Building a std::string from a null pointer is undefined, so null names become empty ones.
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

bool isWhite(const ccColor3B& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// A quotient that is not a number or infinite (a bound of zero width or
// height) places the anchor at 0 on that axis.
float anchorRatio(float offset, float length)
{
    const float ratio = offset / length;
    return std::isfinite(ratio) ? ratio : 0.0f;
}

}  // namespace

CCHierarchiesSprite::CCHierarchiesSprite() = default;

// Gives back only what was taken: after a failed initialisation the sheet and animation pointers
// are null again and the runtime flag was never set, so no reference is returned twice. The file
// names must still hold the values used at initialisation, as they are the keys for the release.
CCHierarchiesSprite::~CCHierarchiesSprite()
{
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    if (m_bRuntimeRegistered)
        CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()->removeRuntimeAnimation(this);
    if (m_pAnimation)
        CCHierarchiesSpriteAnimationCache::sharedAnimationCache()->removeAnimation(
            m_animationFileName.c_str());
    if (m_pSheet)
        CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()->removeSpriteSheet(m_sheetFileName.c_str());
}

CCHierarchiesSprite* CCHierarchiesSprite::create(const char* sheetFileName, const char* animationFileName,
    CCHierarchiesSpriteEventDelegate* delegate, const char* resourceDirectory)
{
    // The new sprite starts with one reference. On failure release drops it at once; on success
    // autorelease hands it to the pool, so a caller that keeps the sprite must retain it.
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheetFileName, animationFileName, delegate, resourceDirectory)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool CCHierarchiesSprite::initWithFiles(const char* sheetFileName, const char* animationFileName,
    CCHierarchiesSpriteEventDelegate* delegate, const char* resourceDirectory)
{
    // Copies are kept because the same strings are needed later, to find the runtime frames and to
    // release the cache entries.
    m_sheetFileName = orEmpty(sheetFileName);
    m_animationFileName = orEmpty(animationFileName);
    m_pSheet =
        CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()->addSpriteSheet(m_sheetFileName.c_str());
    m_pAnimation =
        CCHierarchiesSpriteAnimationCache::sharedAnimationCache()->addAnimation(m_animationFileName.c_str());

    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));

    CCTextureAtlas* atlas = new CCTextureAtlas();
    const std::string image = std::string(orEmpty(resourceDirectory)) + m_pSheet->getImageName();
    if (!atlas->initWithFile(image.c_str(), kInitialCapacity)) {
        atlas->release();
        // Give the references back now: nothing else would.
        CCHierarchiesSpriteAnimationCache::sharedAnimationCache()->removeAnimation(
            m_animationFileName.c_str());
        CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()->removeSpriteSheet(m_sheetFileName.c_str());
        m_pAnimation = nullptr;
        m_pSheet = nullptr;
        return false;
    }
    m_pTextureAtlas = atlas;

    m_nOpacity = 255;
    m_sRealColor = m_sDisplayedColor = kWhite;
    m_sBlendFunc = kCCBlendFuncNonPremultiplied;
    CCTexture2D* texture = atlas->getTexture();
    // With premultiplied texels the colour components have to be scaled by opacity along with
    // alpha. A missing texture counts as not premultiplied.
    m_bOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
    m_bFlipX = m_bFlipY = false;

    m_symbolStates.clear();
    // States are keyed by symbol name, so symbols with equal names share one state and the last
    // one decides it. A default item that cannot be found leaves the item name empty but keeps its
    // index.
    for (const CCHierarchiesSpriteAnimation::Symbol& symbol : m_pAnimation->getSymbols()) {
        SymbolState state;
        const CCHierarchiesSpriteAnimation::Item* item = m_pAnimation->findItem(symbol.defaultItemIndex);
        if (item)
            state.itemName = item->name;
        state.itemIndex = symbol.defaultItemIndex;
        state.dyeColor = kWhite;
        m_symbolStates[symbol.name] = state;
    }
    // One slot per symbol plus a last one for unknown indices. Filling with fresh entries also
    // drops pointers into the state map that was just cleared.
    m_resolved.assign(m_pAnimation->getSymbolCount() + 1, ResolvedSymbol());

    m_pEventDelegate = delegate;
    m_nCurrentFrame = kNoFrame;

    // Registration must come before the first displayFrame, which looks up the runtime entry by
    // animation name and fails without it. The delegate is already set by then, so an event on
    // frame 0 reaches it before initialisation returns.
    CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()->addRuntimeAnimation(this);
    m_bRuntimeRegistered = true;

    displayFrame(0);
    return true;
}

const CCHierarchiesSprite::ResolvedSymbol& CCHierarchiesSprite::resolveSymbol(int symbolIndex)
{
    // Symbol states never change after initialisation, so what a symbol
    // index leads to is looked up once. Indices without symbol share the
    // last slot: they all name the empty symbol name.
    const CCHierarchiesSpriteAnimation::Symbol* symbol = m_pAnimation->findSymbol(symbolIndex);
    // This relies on findSymbol accepting only indices from 0 to the symbol count less one;
    // everything else goes to the extra slot at the back.
    ResolvedSymbol& resolved =
        symbol ? m_resolved[static_cast<unsigned int>(symbolIndex)] : m_resolved.back();
    if (resolved.ready)
        return resolved;
    // A name without state gets a default one inserted here. Inserting into a std::map does not
    // move its other entries, so the state pointers held by earlier slots stay valid.
    const SymbolState& state = m_symbolStates[symbol ? symbol->name : std::string()];
    resolved.state = &state;
    resolved.item = m_pAnimation->findItem(state.itemIndex);
    resolved.rectangle = m_pSheet->findSpriteDefinition(state.itemName);
    // An index of -1 means that the item has no dyeing part. With another index the flag is set
    // even if the dye item is not found, and its rectangle is then looked up under the empty name.
    if (resolved.item && resolved.item->dyeingPartItemIndex != -1) {
        resolved.hasDyeingPart = true;
        resolved.dyeItem = m_pAnimation->findItem(resolved.item->dyeingPartItemIndex);
        resolved.dyeRectangle =
            m_pSheet->findSpriteDefinition(resolved.dyeItem ? resolved.dyeItem->name : std::string());
    }
    resolved.ready = true;
    return resolved;
}

bool CCHierarchiesSprite::displayFrame(int frame)
{
    // Asking for the frame already shown ends here, without event or rebuilding. Code that needs
    // the frame finished anew has to reset m_nCurrentFrame first, as refreshCurrentFrame does.
    if (frame == m_nCurrentFrame)
        return true;
    if (m_pEventDelegate && m_pAnimation) {
        CCHierarchiesSpriteAnimation::Event event;
        if (m_pAnimation->getEvent(frame, event))
            m_pEventDelegate->onAnimationEvent(this, event.content);
    }
    CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation* runtime =
        CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()->findRuntimeAnimation(
            m_animationFileName.c_str());
    if (!runtime || !m_pAnimation)
        return false;
    const unsigned int f = static_cast<unsigned int>(frame);
    CCRect bounds;
    // The quads are copied, not referenced, because finishQuads overwrites their markers. The
    // runtime entry depends on the animation name alone, so its quads must stay free of this
    // sprite's sheet and colours.
    if (const CCHierarchiesSpriteRuntimeAnimationCache::FrameCache* built = runtime->builtFrame(f)) {
        m_nCurrentFrame = frame;
        m_quads = built->quads;
        bounds = built->bounds;
    } else {
        if (!buildFrame(f))
            return false;
        bounds = m_frameBounds;
    }
    // Both paths arrive here with freshly marked quads in m_quads and the bounds at hand.
    applyBounds(bounds);
    finishQuads();
    return true;
}

void CCHierarchiesSprite::refreshCurrentFrame()
{
    // Clearing the current frame gets past the early return in displayFrame, which then runs in
    // full, event included. Without a frame, kNoFrame is compared with itself and nothing happens.
    const int frame = m_nCurrentFrame;
    m_nCurrentFrame = kNoFrame;
    displayFrame(frame);
}

void CCHierarchiesSprite::applyBounds(const CCRect& bounds)
{
    // The anchor is the fraction of the box at which the animation's origin lies. Bounds starting
    // at x = -30 with width 120 give 30 / 120 = 0.25, so a shift of 30 points in draw brings the
    // left edge to 0.
    setAnchorPoint(CCPoint(anchorRatio(0.0f - bounds.origin.x, bounds.size.width),
        anchorRatio(0.0f - bounds.origin.y, bounds.size.height)));
    setContentSize(CCSize(bounds.size.width, bounds.size.height));
}

void CCHierarchiesSprite::appendElementQuad(const CCHierarchiesSpriteAnimation::Element& e, float left,
    float bottom, const CCHierarchiesSpriteSheet::SpriteDefinition* rectangle, bool itemQuad, CCPoint& min,
    CCPoint& max)
{
    // Only the size of the scales counts here; their sign is dropped. The two skews turn the x and
    // y columns separately, so equal skews amount to a plain rotation.
    const float sx = std::fabs(e.scaleX);
    const float sy = std::fabs(e.scaleY);
    const float kx = ccHierarchiesRadians(e.skewX);
    const float ky = ccHierarchiesRadians(e.skewY);
    const float a = sx * std::cos(ky);
    const float b = sx * std::sin(ky);
    const float c = -(sy * std::sin(kx));
    const float d = sy * std::cos(kx);
    // The anchor is taken relative to the item's own corner, and the translation is chosen so that
    // the anchor lands on the element's position. Without skew, at scale 1, x = 100, anchorX = 20
    // and left = 5 give px = 15 and tx = 85.
    const float px = e.anchorX - left;
    const float py = e.anchorY - bottom;
    const float tx = e.x - (a * px + c * py);
    const float ty = e.y - (b * px + d * py);
    // The file's y axis points down, the node's up.
    const float A = a, B = -b, C = -c, D = d, TX = tx, TY = -ty;

    // Without a rectangle the quad shrinks to the single point (TX, TY). It is still appended and
    // still counts towards the bounds.
    const float w = rectangle ? static_cast<float>(rectangle->w) : 0.0f;
    const float h = rectangle ? static_cast<float>(rectangle->h) : 0.0f;
    ccV3F_C4B_T2F_Quad quad;
    quad.tl.vertices = {C * h + TX, D * h + TY, 0.0f};
    quad.bl.vertices = {TX, TY, 0.0f};
    quad.tr.vertices = {A * w + C * h + TX, B * w + D * h + TY, 0.0f};
    quad.br.vertices = {A * w + TX, B * w + TY, 0.0f};

    const ccColor4B colour = {ccHierarchiesColorChannel(e.redPercent, e.redAmount),
        ccHierarchiesColorChannel(e.greenPercent, e.greenAmount),
        ccHierarchiesColorChannel(e.bluePercent, e.blueAmount),
        ccHierarchiesColorChannel(e.alphaPercent, e.alphaAmount)};
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = colour;

    // Markers for finishQuads: which kind of quad, and whose symbol.
    quad.tl.texCoords = {0.0f, 0.0f};
    quad.bl.texCoords = {itemQuad ? 1.0f : 0.0f, 0.0f};
    quad.tr.texCoords = {0.0f, 0.0f};
    // A float holds whole numbers exactly up to 2^24, so indices within that range come back
    // unchanged when finishQuads truncates them.
    quad.br.texCoords = {static_cast<float>(e.symbolIndex), 0.0f};

    // Skew and rotation can make any corner the outermost one, so all four are compared.
    for (const ccV3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        min.x = std::min(min.x, corner->vertices.x);
        min.y = std::min(min.y, corner->vertices.y);
        max.x = std::max(max.x, corner->vertices.x);
        max.y = std::max(max.y, corner->vertices.y);
    }
    m_quads.push_back(quad);
}

bool CCHierarchiesSprite::buildFrame(unsigned int frame)
{
    if (!m_pAnimation || !m_pSheet)
        return false;
    m_sampled.clear();
    // A negative result leaves before the current frame and the quads are touched, so the sprite
    // goes on showing what it had. Only the scratch layers have been cleared by then.
    const int n = m_pAnimation->getFrameElements(frame, m_sampled);
    if (n < 0)
        return false;
    m_nCurrentFrame = static_cast<int>(frame);
    m_quads.clear();
    // An element yields at most two quads, its item and a dyeing part.
    const size_t room = 2 * static_cast<size_t>(n);
    if (m_quads.capacity() < room)
        m_quads.reserve(room);

    // The limits start inverted, so that the first corner with coordinates inside ±10000 replaces
    // both ends.
    CCPoint min(10000.0f, 10000.0f), max(-10000.0f, -10000.0f);
    // Later quads paint over earlier ones. Walking the layers backwards puts the first layer on
    // top, while elements within a layer keep their order and a dyeing part lies directly over its
    // item.
    for (auto layer = m_sampled.rbegin(); layer != m_sampled.rend(); ++layer) {
        for (const CCHierarchiesSpriteAnimation::Element& e : *layer) {
            const ResolvedSymbol& resolved = resolveSymbol(e.symbolIndex);
            const float left = resolved.item ? resolved.item->left : 0.0f;
            const float bottom = resolved.item ? resolved.item->bottom : 0.0f;
            appendElementQuad(e, left, bottom, resolved.rectangle, true, min, max);
            if (resolved.hasDyeingPart) {
                const float dyeLeft = resolved.dyeItem ? resolved.dyeItem->left : 0.0f;
                const float dyeBottom = resolved.dyeItem ? resolved.dyeItem->bottom : 0.0f;
                appendElementQuad(e, dyeLeft, dyeBottom, resolved.dyeRectangle, false, min, max);
            }
        }
    }
    m_frameBounds = CCRect(min.x, min.y, max.x - min.x, max.y - min.y);

    if (CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation* runtime =
            CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()->findRuntimeAnimation(
                m_animationFileName.c_str())) {
        // The record has to be taken before finishQuads runs, while the quads still carry their
        // markers. Later requests for this frame by sprites of the same animation then skip the
        // sampling.
        CCHierarchiesSpriteRuntimeAnimationCache::FrameCache& record = runtime->record(frame);
        record.quads = m_quads;
        record.bounds = m_frameBounds;
        record.built = true;
    }
    return true;
}

void CCHierarchiesSprite::finishQuads()
{
    if (!m_pSheet || !m_pAnimation)
        return;
    // White at full opacity would multiply by 1 throughout, so the tint can be left out for item
    // quads.
    const bool untinted = m_nOpacity == 255 && isWhite(m_sDisplayedColor);
    const float W = static_cast<float>(m_pSheet->getWidth());
    const float H = static_cast<float>(m_pSheet->getHeight());
    for (ccV3F_C4B_T2F_Quad& quad : m_quads) {
        // Both markers, the symbol index in br and the kind of quad in bl, must be read before the
        // texture coordinates below overwrite them. A second pass over the same quads would take
        // real coordinates for markers.
        const ResolvedSymbol& resolved = resolveSymbol(ccHierarchiesTruncate(quad.br.texCoords.u));
        const bool dyeingPart = quad.bl.texCoords.u == 0.0f;
        const CCHierarchiesSpriteSheet::SpriteDefinition* rectangle =
            dyeingPart ? resolved.dyeRectangle : resolved.rectangle;
        const float x = rectangle ? static_cast<float>(rectangle->x) : 0.0f;
        const float y = rectangle ? static_cast<float>(rectangle->y) : 0.0f;
        const float w = rectangle ? static_cast<float>(rectangle->w) : 0.0f;
        const float h = rectangle ? static_cast<float>(rectangle->h) : 0.0f;
        // Pixels become fractions of the sheet: x = 64 and w = 32 on a sheet 256 wide give 0.25
        // and 0.375. The top edge has the smaller v, as y counts downwards in the sheet.
        const float uL = x / W;
        const float vT = y / H;
        const float uR = uL + w / W;
        const float vB = vT + h / H;
        quad.tl.texCoords = {uL, vT};
        quad.bl.texCoords = {uL, vB};
        quad.tr.texCoords = {uR, vT};
        quad.br.texCoords = {uR, vB};
        // Dyeing parts take the symbol's dye colour in place of the sprite's colour, yet follow
        // its opacity. They are tinted even when the sprite itself is untinted.
        if (dyeingPart)
            ccHierarchiesTintQuad(quad, resolved.state->dyeColor, m_nOpacity, m_bOpacityModifyRGB);
        else if (!untinted)
            ccHierarchiesTintQuad(quad, m_sDisplayedColor, m_nOpacity, m_bOpacityModifyRGB);
    }
}

CCTexture2D* CCHierarchiesSprite::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCHierarchiesSprite::setTexture(CCTexture2D* texture)
{
    if (!m_pTextureAtlas)
        return;
    m_pTextureAtlas->setTexture(texture);
    // The flag must be current before the refresh, since the tint depends on it. A premultiplied
    // texture leaves the blend function as it was.
    m_bOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
    if (!m_bOpacityModifyRGB)
        m_sBlendFunc = kCCBlendFuncNonPremultiplied;
    refreshCurrentFrame();
}

const ccColor3B& CCHierarchiesSprite::getColor()
{
    return m_bOpacityModifyRGB ? m_sRealColor : m_sDisplayedColor;
}

void CCHierarchiesSprite::setColor(const ccColor3B& color)
{
    // The real colour stays unscaled so that repeated opacity changes start from it and do not add
    // up. The displayed one is scaled in integers: 200 at opacity 128 gives 25600 / 255 = 100.
    m_sRealColor = m_sDisplayedColor = color;
    if (m_bOpacityModifyRGB) {
        m_sDisplayedColor.r = static_cast<uint8_t>(color.r * m_nOpacity / 255);
        m_sDisplayedColor.g = static_cast<uint8_t>(color.g * m_nOpacity / 255);
        m_sDisplayedColor.b = static_cast<uint8_t>(color.b * m_nOpacity / 255);
    }
    refreshCurrentFrame();
}

void CCHierarchiesSprite::setOpacity(uint8_t opacity)
{
    // The opacity is stored first because setColor scales by it. The argument refers to
    // m_sRealColor itself, which setColor assigns to itself and so leaves unchanged.
    m_nOpacity = opacity;
    if (m_bOpacityModifyRGB)
        setColor(m_sRealColor);
    refreshCurrentFrame();
}

void CCHierarchiesSprite::draw()
{
    if (!m_pTextureAtlas || !m_pShaderProgram)
        return;
    // Indices are 16-bit: a frame beyond the atlas's largest capacity shows
    // as many quads as fit.
    const size_t quads = m_quads.size();
    // Growing to twice the need leaves room for larger frames later. With 30 quads the initial
    // capacity of 40 is below 60, so the atlas is resized to 60.
    const unsigned int wanted =
        static_cast<unsigned int>(std::min<size_t>(2 * quads, CCTextureAtlas::kCCTextureAtlasMaxCapacity));
    if (m_pTextureAtlas->getCapacity() < wanted)
        m_pTextureAtlas->resizeCapacity(wanted);
    // Taking the capacity actually reached, not the one asked for, keeps the insertion within the
    // atlas even if it could not grow.
    const unsigned int n = static_cast<unsigned int>(std::min<size_t>(quads, m_pTextureAtlas->getCapacity()));
    m_pTextureAtlas->removeAllQuads();
    if (n > 0)
        m_pTextureAtlas->insertQuadsAt(m_quads.data(), 0, n);

    // The animation's origin lies at the anchor point.
    const CCPoint& anchor = getAnchorPointInPoints();
    kmGLTranslatef(anchor.x, anchor.y, 0.0f);
    // The scale follows the translation, so it acts on the vertices first and mirrors them about
    // the animation's origin rather than about the node's corner.
    if (m_bFlipX || m_bFlipY)
        kmGLScalef(m_bFlipX ? -1.0f : 1.0f, m_bFlipY ? -1.0f : 1.0f, 1.0f);

    ccGLStateEnable(m_eGLServerState);
    // The program is bound before its matrix is set, because OpenGL writes uniforms to the program
    // in use.
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    // The atlas counts the draw call.
    m_pTextureAtlas->drawNumberOfQuads(n, 0);
}

}  // namespace engine
