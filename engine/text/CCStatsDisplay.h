#pragma once

#include "engine/scene/CCStatsDisplayNode.h"

namespace engine {

// The director's statistics: frame rate, seconds per frame and draw calls in
// system-font labels stacked 20 points apart from the visible origin, by
// their bottom-left corners.
class CCStatsDisplay : public CCStatsDisplayNode {
public:
    static CCStatsDisplay* create();
    ~CCStatsDisplay() override;

    void showFigures(float secondsPerFrame, float framesPerSecond, unsigned long drawCalls) override;
    void rebuild(const CCPoint& visibleOrigin) override;
    void visit() override;

    CCNode* getFPSLabel() const override { return m_pFPSLabel; }
    CCNode* getSPFLabel() const override { return m_pSPFLabel; }
    CCNode* getDrawsLabel() const override { return m_pDrawsLabel; }

private:
    void releaseLabels();

    CCNode* m_pFPSLabel = nullptr;
    CCNode* m_pSPFLabel = nullptr;
    CCNode* m_pDrawsLabel = nullptr;
};

}  // namespace engine
