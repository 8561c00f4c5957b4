#ifndef ENGINE_EFFECTS_CCACTIONTILEDGRID_H
#define ENGINE_EFFECTS_CCACTIONTILEDGRID_H

#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/effects/CCActionGrid.h"

namespace engine {

// Effects that cut the picture into tiles and move, shrink, lift or hide
// each one. Tiles are visited column by column, rows inside. Copies start
// again from the construction parameters.

// Every corner of every tile jitters by up to `range` each frame; a range
// below 1 keeps the tiles still.
class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    static CCShakyTiles3D* create(int range, bool shakeZ, const ccGridSize& gridSize, float duration);
    bool initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

// Jitters the tiles once, at the first update, and leaves them there for
// good (a restart does not shatter again).
class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    static CCShatteredTiles3D* create(int range, bool shatterZ, const ccGridSize& gridSize, float duration);
    bool initWithRange(int range, bool shatterZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bOnce = false;
    bool m_bShatterZ = false;
};

// Where one shuffled tile is and where it goes, in cells.
struct Tile {
    CCPoint offset;
    CCPoint startOffset;
    ccGridSize cellDelta;
};

// Slides every tile to another cell, in an order drawn from the C
// library's generator (reseeded with `seed` at the start unless it is -1).
class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    static CCShuffleTiles* create(int seed, const ccGridSize& gridSize, float duration);
    bool initWithSeed(int seed, const ccGridSize& gridSize, float duration);

    // Mixes the array in place with rand().
    void shuffle(int* array, unsigned int count);
    // From the tile's own cell to its target cell.
    ccGridSize getDelta(const ccGridSize& position);
    // The tile's original quad moved by its position in cells.
    void placeTile(const ccGridSize& position, const Tile& tile);

    const std::vector<int>& getTileOrder() const { return m_tileOrder; }

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    int m_nSeed = 0;
    unsigned int m_nTileCount = 0;
    std::vector<int> m_tileOrder;
    std::vector<Tile> m_tiles;
};

// Shrinks the tiles away from the bottom left towards the top right corner:
// a tile's own progress decides whether it is whole, shrunk or gone.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static CCFadeOutTRTiles* create(const ccGridSize& gridSize, float duration);

    virtual float tileProgress(const ccGridSize& position, float time);
    virtual void transformTile(const ccGridSize& position, float distance);
    void turnOnTile(const ccGridSize& position);
    void turnOffTile(const ccGridSize& position);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

// From the top right towards the bottom left corner.
class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutBLTiles* create(const ccGridSize& gridSize, float duration);

    float tileProgress(const ccGridSize& position, float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

// Row by row from the bottom up, shrinking the tiles vertically.
class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutUpTiles* create(const ccGridSize& gridSize, float duration);

    float tileProgress(const ccGridSize& position, float time) override;
    void transformTile(const ccGridSize& position, float distance) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

// Row by row from the top down.
class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static CCFadeOutDownTiles* create(const ccGridSize& gridSize, float duration);

    float tileProgress(const ccGridSize& position, float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

// Hides the tiles one by one in a shuffled order; the same seed gives the
// same order (the two-argument factory always seeds with 0).
class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    static CCTurnOffTiles* create(const ccGridSize& gridSize, float duration);
    static CCTurnOffTiles* create(int seed, const ccGridSize& gridSize, float duration);
    bool initWithSeed(int seed, const ccGridSize& gridSize, float duration);

    void shuffle(int* array, unsigned int count);
    void turnOnTile(const ccGridSize& position);
    void turnOffTile(const ccGridSize& position);

    const std::vector<int>& getTileOrder() const { return m_tileOrder; }

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    int m_nSeed = 0;
    unsigned int m_nTileCount = 0;
    std::vector<int> m_tileOrder;
};

// The tiles bob in depth as waves run across them.
class CCWavesTiles3D : public CCTiledGrid3DAction {
public:
    static CCWavesTiles3D* create(int waves, float amplitude, const ccGridSize& gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nWaves = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Neighbouring tiles jump in depth against each other, like a chess board.
class CCJumpTiles3D : public CCTiledGrid3DAction {
public:
    static CCJumpTiles3D* create(int jumps, float amplitude, const ccGridSize& gridSize, float duration);
    bool initWithJumps(int jumps, float amplitude, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    int m_nJumps = 0;
    float m_fAmplitude = 0.0f;
    float m_fAmplitudeRate = 1.0f;
};

// Slides alternate rows out to the left and right, a window's width by the
// end.
class CCSplitRows : public CCTiledGrid3DAction {
public:
    static CCSplitRows* create(int rows, float duration);
    bool initWithRows(int rows, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    int m_nRows = 0;
    CCSize m_winSize;
};

// Slides alternate columns out downwards and upwards, a window's height by
// the end.
class CCSplitCols : public CCTiledGrid3DAction {
public:
    static CCSplitCols* create(int cols, float duration);
    bool initWithCols(int cols, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    int m_nCols = 0;
    CCSize m_winSize;
};

}  // namespace engine

#endif
