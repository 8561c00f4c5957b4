/*
 * Makes three text labels, rewrites them when new figures arrive and draws them on request. The
 * labels exist only after rebuild has run; until then showFigures and visit have nothing to act
 * on. The display holds its own reference to each label, taken in createStatsLabel and given up
 * through releaseAndClear.
 */
#include "engine/text/CCStatsDisplay.h"

#include <cstdio>

#include "engine/platform/CCFileUtils.h"
#include "engine/text/CCLabelTTF.h"

namespace engine {

namespace {

// A statistics label: a system-font label, retained; null when it cannot be made.
CCNode* createStatsLabel(const char* text)
{
    CCLabelTTF* label = CCLabelTTF::create(text, "Arial", 24);
    if (label)
        label->retain();
    return label;
}

void setLabelText(CCNode* label, const char* text)
{
    // The cast gives null for a null label too, so a label that could not be made is passed over.
    if (CCLabelProtocol* protocol = dynamic_cast<CCLabelProtocol*>(label))
        protocol->setString(text);
}

void releaseAndClear(CCNode*& node)
{
    // The pointer comes in by reference, so the member itself becomes null and a second call does
    // nothing.
    if (node) {
        node->release();
        node = nullptr;
    }
}

}  // namespace

CCStatsDisplay* CCStatsDisplay::create()
{
    CCStatsDisplay* display = new CCStatsDisplay();
    display->autorelease();
    return display;
}

CCStatsDisplay::~CCStatsDisplay()
{
    releaseLabels();
}

void CCStatsDisplay::releaseLabels()
{
    releaseAndClear(m_pFPSLabel);
    releaseAndClear(m_pSPFLabel);
    releaseAndClear(m_pDrawsLabel);
}

void CCStatsDisplay::rebuild(const CCPoint& visibleOrigin)
{
    if (m_pFPSLabel && m_pSPFLabel) {
        releaseLabels();
        // A content scale change picks other resource folders.
        CCFileUtils::sharedFileUtils()->clearPathCache();
    }
    m_pFPSLabel = createStatsLabel("00.0");
    m_pSPFLabel = createStatsLabel("0.000");
    m_pDrawsLabel = createStatsLabel("000");

    // Labels are centred on their position.
    CCNode* labels[3] = {m_pFPSLabel, m_pSPFLabel, m_pDrawsLabel};
    for (int i = 0; i < 3; ++i) {
        if (!labels[i])
            continue;
        const CCSize& size = labels[i]->getContentSize();
        // With the origin at (0, 0) and a label of 40 by 28, label 1 is centred at (20, 34), which
        // puts its bottom edge at 20.
        labels[i]->setPosition(
            CCPoint(visibleOrigin.x + size.width / 2, visibleOrigin.y + 20.0f * i + size.height / 2));
    }
}

void CCStatsDisplay::showFigures(float secondsPerFrame, float framesPerSecond, unsigned long drawCalls)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", secondsPerFrame);
    setLabelText(m_pSPFLabel, text);
    std::snprintf(text, sizeof text, "%.1f", framesPerSecond);
    setLabelText(m_pFPSLabel, text);
    // The count is padded to four columns, so 7 becomes three spaces and a 7.
    std::snprintf(text, sizeof text, "%4lu", drawCalls);
    setLabelText(m_pDrawsLabel, text);
}

void CCStatsDisplay::visit()
{
    if (!m_pFPSLabel || !m_pSPFLabel || !m_pDrawsLabel)
        return;
    m_pDrawsLabel->visit();
    m_pFPSLabel->visit();
    m_pSPFLabel->visit();
}

}  // namespace engine
