/*
 * Draws an editable text as a label with a caret at its end, and takes keys while it holds the
 * keyboard. Input arrives through insertText and deleteBackward, which ask the delegate before
 * they change m_text; the setters store their value without asking. Either way refresh then
 * rebuilds position, label and caret from the stored fields, so a change to what they show must be
 * followed by it. The overlay has to be on the view before it can take the keyboard, and leaving
 * the view gives the keyboard up.
 */
#include "game/ui/text/desktop/HGTextOverlay.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/input/CCTextInputDispatcher.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/text/desktop/HGTextOverlayHost.h"

using namespace engine;

namespace {

const char* const kSecretDot = "\xE2\x80\xA2";  // •
const float kCaretWidth = 2.0f;

// Bytes of the UTF-8 character a lead byte begins; 1 for a stray byte.
size_t characterBytes(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

// Start of the last character: its lead byte and continuation bytes go
// together; the scan never passes the start of the text.
size_t lastCharacterStart(const std::string& text)
{
    size_t start = text.size();
    // Walks back over continuation bytes: in "a中", four bytes long, it passes 3 and 2 and stops at
    // the lead byte at 1. An empty text gives 0.
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    return start;
}

CCEGLViewProtocol* glView()
{
    return CCDirector::sharedDirector()->getOpenGLView();
}

}  // namespace

int hgUtf16Length(const std::string& text)
{
    int units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t n = characterBytes(lead);
        if (n > text.size() - i)
            n = text.size() - i;
        // A four-byte character lies beyond the 16-bit range and takes a surrogate pair, so it
        // counts 2; any shorter one counts 1.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

HGTextOverlay* HGTextOverlay::create(bool multiline)
{
    HGTextOverlay* overlay = new HGTextOverlay();
    if (!overlay->initOverlay(multiline)) {
        overlay->release();
        return nullptr;
    }
    overlay->autorelease();
    return overlay;
}

bool HGTextOverlay::initOverlay(bool multiline)
{
    m_bMultiline = multiline;
    m_pCaret = CCLayerColor::create(ccc4(0, 0, 0, 255), kCaretWidth, m_fFontSize);
    // refresh uses the caret without a null check, so an overlay without one is not handed out.
    if (!m_pCaret)
        return false;
    m_pCaret->setVisible(false);
    // Order 1 keeps the caret above the label, which refresh adds and replaces at the default
    // order.
    addChild(m_pCaret, 1);
    refresh();
    return true;
}

HGTextOverlay::~HGTextOverlay()
{
    // The keyboard holder entry goes with the delegate base.
}

void HGTextOverlay::setFrame(const HGNativeFrame& frame)
{
    // An unchanged frame costs nothing, which matters to an owner that passes it on every frame.
    if (frame == m_frame)
        return;
    m_frame = frame;
    refresh();
}

void HGTextOverlay::setHidden(bool hidden)
{
    // Only drawing and tap tests read this flag, so no refresh is needed; hiding alone does not
    // give up the keyboard.
    m_bHidden = hidden;
}

void HGTextOverlay::setText(const char* text)
{
    std::string value = text ? text : "";
    // A single line loses its line breaks here. The delegate is not asked, so its length limit
    // does not apply to a text set this way.
    if (!m_bMultiline)
        value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
    m_text = value;
    refresh();
}

std::string HGTextOverlay::getShownText() const
{
    if (!m_bSecure)
        return m_text;
    std::string dots;
    // One dot for each UTF-16 unit, so an emoji shows two; m_text itself keeps the real text.
    for (int i = 0, n = hgUtf16Length(m_text); i < n; ++i)
        dots += kSecretDot;
    return dots;
}

void HGTextOverlay::setFont(const char* fontName, float fontSize)
{
    m_fontName = fontName ? fontName : "";
    m_fFontSize = fontSize;
    refresh();
}

void HGTextOverlay::setTextColor(const ccColor3B& colour)
{
    m_textColour = colour;
    refresh();
}

void HGTextOverlay::setSecureTextEntry(bool secure)
{
    m_bSecure = secure;
    refresh();
}

void HGTextOverlay::addToView()
{
    if (m_bInView)
        return;
    m_bInView = true;
    HGTextOverlayHost::sharedHost()->attach(this);
    refresh();
}

void HGTextOverlay::removeFromView()
{
    if (!m_bInView)
        return;
    // A control taken off the view cannot keep the keyboard.
    if (isFirstResponder()) {
        // Goes around resignFirstResponder, which the delegate could refuse, so the flag and the
        // caret are cleared by hand. Registering again keeps the overlay known to the dispatcher.
        m_bHolding = false;
        m_pCaret->setVisible(false);
        CCTextInputDispatcher::sharedTextInputDispatcher()->unregisterDelegate(this);
        CCTextInputDispatcher::sharedTextInputDispatcher()->registerDelegate(this);
    }
    m_bInView = false;
    // Keeps the overlay alive through the call, should detach let go of the last other reference.
    retain();
    HGTextOverlayHost::sharedHost()->detach(this);
    release();
}

bool HGTextOverlay::isFirstResponder() const
{
    // The overlay's own flag is not enough: the dispatcher must also name it as holder. The cast
    // gives the address of the delegate base, the type the dispatcher's holder is compared by.
    return m_bHolding &&
        CCTextInputDispatcher::sharedTextInputDispatcher()->getKeyboardHolder() ==
        static_cast<const CCIMEDelegate*>(this);
}

bool HGTextOverlay::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!m_bInView)
        return false;
    if (!attachWithIME())
        return false;
    // The view is asked to show its keyboard only after the overlay has been accepted as holder.
    if (CCEGLViewProtocol* view = glView())
        view->setKeyboardVisible(true);
    return true;
}

bool HGTextOverlay::resignFirstResponder()
{
    // Not holding the keyboard already counts as success; false means the detach was refused.
    if (!isFirstResponder())
        return true;
    return detachWithIME();
}

bool HGTextOverlay::isCaretShown() const
{
    return isFirstResponder() && m_pCaret->isVisible();
}

bool HGTextOverlay::mayAttachWithIME()
{
    return !m_pDelegate || m_pDelegate->overlayShouldBeginEditing(this);
}

bool HGTextOverlay::mayDetachWithIME()
{
    return !m_pDelegate || m_pDelegate->overlayShouldEndEditing(this);
}

void HGTextOverlay::attachedWithIME()
{
    // Set before refresh, which shows or hides the caret by this flag.
    m_bHolding = true;
    refresh();
}

void HGTextOverlay::detachedWithIME()
{
    m_bHolding = false;
    refresh();
}

void HGTextOverlay::insertText(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    // Takes exactly the given number of bytes, without relying on a terminating zero.
    std::string inserted(text, static_cast<size_t>(length));
    // Only the Return key sends a lone line break; a single line keeps none
    // of those that come inside a longer text.
    if (!m_bMultiline && inserted != "\n") {
        inserted.erase(std::remove(inserted.begin(), inserted.end(), '\n'), inserted.end());
        if (inserted.empty())
            return;
    }
    // The delegate may end editing, or let the owner go, while it decides.
    retain();
    // Editing happens only at the end, so an insertion is reported as a change of length 0 at the
    // text's UTF-16 length: 2 for "a中".
    const bool allowed =
        !m_pDelegate || m_pDelegate->overlayShouldChangeText(this, hgUtf16Length(m_text), 0, inserted);
    if (allowed) {
        m_text += inserted;
        refresh();
    }
    release();
}

void HGTextOverlay::deleteBackward()
{
    if (m_text.empty())
        return;
    const size_t start = lastCharacterStart(m_text);
    const std::string last = m_text.substr(start);
    const int length = hgUtf16Length(last);
    retain();
    // The delegate is told in UTF-16 units, while the erase below works in bytes. For an "a"
    // followed by an emoji, the total of 3 less 2 gives location 1 and length 2.
    const bool allowed = !m_pDelegate ||
        m_pDelegate->overlayShouldChangeText(this, hgUtf16Length(m_text) - length, length, "");
    if (allowed) {
        m_text.erase(start);
        refresh();
    }
    release();
}

bool HGTextOverlay::takesTapAt(const CCPoint& location) const
{
    return m_bInView && !m_bHidden && getSceneRect().containsPoint(location);
}

CCRect HGTextOverlay::getSceneRect() const
{
    CCDirector* director = CCDirector::sharedDirector();
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (CCEGLViewProtocol* view = glView()) {
        // A scale of zero or less is read as 1, so the divisions below stay defined.
        scaleX = view->getScaleX() > 0.0f ? view->getScaleX() : 1.0f;
        scaleY = view->getScaleY() > 0.0f ? view->getScaleY() : 1.0f;
    }
    const float contentScale = director->getContentScaleFactor();
    const float windowHeight = static_cast<float>(static_cast<int>(director->getWinSize().height));
    const float width = m_frame.width * contentScale / scaleX;
    const float height = m_frame.height * contentScale / scaleY;
    const float x = m_frame.x * contentScale / scaleX;
    // The frame measures y down from the top and the scene up from the bottom. With both scales at
    // 2, a frame at y 20 and 30 high in a window of 480 has its bottom at 480 - 50 = 430.
    const float bottom = windowHeight - (m_frame.y + m_frame.height) * contentScale / scaleY;
    return CCRect(x, bottom, width, height);
}

void HGTextOverlay::refresh()
{
    const CCRect rect = getSceneRect();
    setPosition(rect.origin);
    setContentSize(rect.size);

    float scaleY = 1.0f;
    if (CCEGLViewProtocol* view = glView())
        scaleY = view->getScaleY() > 0.0f ? view->getScaleY() : 1.0f;
    // Converted as the frame's height is, so text and box keep their proportion: size 12 at
    // content scale 2 and view scale 1.5 becomes 16.
    const float fontSize = m_fFontSize * CCDirector::sharedDirector()->getContentScaleFactor() / scaleY;

    // The text is rendered again only when what it looks like changed, not
    // when the frame merely moves.
    const std::string shown = getShownText();
    // Stays 0 for a single line, so a change of the frame's width alone does not render its text
    // again.
    const float wrapWidth = m_bMultiline ? rect.size.width : 0.0f;
    if (!m_pLabel || shown != m_labelText || fontSize != m_fLabelFontSize || wrapWidth != m_fLabelWrapWidth ||
        m_fontName != m_labelFontName) {
        if (m_pLabel) {
            m_pLabel->removeFromParentAndCleanup(true);
            m_pLabel = nullptr;
        }
        if (m_bMultiline)
            m_pLabel = CCLabelTTF::create(
                shown.c_str(), m_fontName.c_str(), fontSize, CCSize(wrapWidth, 0.0f), kCCTextAlignmentLeft);
        else
            m_pLabel = CCLabelTTF::create(shown.c_str(), m_fontName.c_str(), fontSize);
        if (m_pLabel)
            addChild(m_pLabel);
        // Remember what the label was made from, for the comparison on the next refresh.
        m_labelText = shown;
        m_labelFontName = m_fontName;
        m_fLabelFontSize = fontSize;
        m_fLabelWrapWidth = wrapWidth;
    }
    // Applied on every refresh, since a colour change alone does not make a new label.
    if (m_pLabel)
        m_pLabel->setColor(m_textColour);
    const CCSize text = m_pLabel ? m_pLabel->getContentSize() : CCSize();

    // The end of the text stays in sight: a long line slides left, a tall
    // text slides up.
    CCPoint caret;
    if (m_bMultiline) {
        // Text 80 high in a box of 50 gets its top at 80, so its last line rests on the bottom
        // edge and the first 30 are clipped. Text 20 high hangs from the box's top at 50.
        const float top = text.height > rect.size.height ? text.height : rect.size.height;
        if (m_pLabel) {
            m_pLabel->setAnchorPoint(CCPoint(0.0f, 1.0f));
            m_pLabel->setPosition(CCPoint(0.0f, top));
        }
        caret = CCPoint(std::min(text.width, rect.size.width - kCaretWidth), top - text.height);
    } else {
        float x = 0.0f;
        // Room for the caret is counted in: text 120 wide in a box of 100 starts at 100 - 2 - 120
        // = -22, which puts the caret at 98, just inside the edge.
        if (text.width + kCaretWidth > rect.size.width)
            x = rect.size.width - kCaretWidth - text.width;
        if (m_pLabel) {
            m_pLabel->setAnchorPoint(CCPoint(0.0f, 0.5f));
            m_pLabel->setPosition(CCPoint(x, rect.size.height / 2.0f));
        }
        caret = CCPoint(x + text.width, (rect.size.height - fontSize) / 2.0f);
    }
    m_pCaret->setContentSize(CCSize(kCaretWidth, fontSize));
    m_pCaret->setColor(m_textColour);
    m_pCaret->setPosition(caret);
    m_pCaret->setVisible(m_bHolding);
}

void HGTextOverlay::visit()
{
    // Returns before the scissor test is touched, so a hidden overlay leaves the GL state as it
    // was.
    if (!m_bInView || m_bHidden)
        return;
    // Like a platform control, nothing of the overlay shows outside its frame.
    const CCRect rect = getSceneRect();
    CCEGLViewProtocol* view = glView();
    const bool clip = view != nullptr;
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    CCNode::visit();
    // Switched off again so that what is drawn next is not cut to this frame.
    if (clip)
        glDisable(GL_SCISSOR_TEST);
}
