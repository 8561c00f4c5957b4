/*
 * Drives the tile effects by reading a tile's undeformed quad, changing that copy and writing it
 * back, so frames do not build on one another and progress may also run backwards. The helpers in
 * the unnamed namespace do the corner arithmetic, the shuffling and the walk over the grid; the
 * classes supply the formula for a given progress. The shuffling, hiding and splitting effects
 * gather their order or window size in startWithTarget, which therefore has to run before update.
 * The fades share one update and differ through the virtual tileProgress and transformTile. The
 * shattering effect is the exception to frame-by-frame work: it writes its tiles once and then
 * leaves the grid alone.
 */
#include "engine/effects/CCActionTiledGrid.h"

#include <cmath>
#include <cstdlib>

#include "engine/effects/CCGrid.h"
#include "engine/effects/EffectsDetail.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

namespace engine {

using effects_detail::copyLevel;
using effects_detail::kPi;
using effects_detail::make;
using effects_detail::randomOffset;

namespace {

// Each corner's x, then each corner's y, then (when asked) each z.
void jitter(ccQuad3& q, int range, bool z)
{
    // The corners get separate offsets, so a tile is distorted rather than moved as a whole, and
    // neighbouring tiles come apart at their edges.
    ccVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (ccVertex3F* c : corners)
        c->x += randomOffset(range);
    for (ccVertex3F* c : corners)
        c->y += randomOffset(range);
    if (z)
        for (ccVertex3F* c : corners)
            c->z += randomOffset(range);
}

// With `add` the height goes on top of the depth the corners already have; without it that depth
// is replaced, which leaves the tile flat at z.
void raise(ccQuad3& q, float z, bool add)
{
    ccVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (ccVertex3F* c : corners)
        c->z = add ? c->z + z : z;
}

// The four corners move by the same amount, so the tile keeps its size, shape and depth.
void shiftQuad(ccQuad3& q, float dx, float dy)
{
    ccVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (ccVertex3F* c : corners) {
        c->x += dx;
        c->y += dy;
    }
}

// rand() picks which element each one from the end swaps with.
void shuffleArray(int* array, unsigned int count)
{
    // The counter is signed so that the loop can end below 0 and an empty array, starting at -1,
    // is skipped. With 3 elements, k = 2 swaps with one of 0 to 2, k = 1 with 0 or 1, and k = 0
    // with itself; that last step changes nothing but still uses up a number from the generator.
    for (long k = static_cast<long>(count) - 1; k >= 0; --k) {
        const long r = std::rand() % (k + 1);
        const int kept = array[r];
        array[r] = array[k];
        array[k] = kept;
    }
}

// The tiles numbered column by column, then shuffled by the generator
// (reseeded with `seed` first unless it is -1); none for a grid size that has
// no tiles.
std::vector<int> shuffledOrder(int seed, const ccGridSize& size)
{
    // The generator is shared by the whole process, so seeding here also restarts the sequence for
    // other users of rand(). It happens before the size check, so even a grid without tiles
    // reseeds it.
    if (seed != -1)
        std::srand(static_cast<unsigned int>(seed));
    std::vector<int> order;
    if (!CCTiledGrid3D::isValidGridSize(size))
        return order;
    // The cast comes first so that the product is computed as size_t and not in the narrower type
    // of the grid size.
    order.resize(static_cast<size_t>(size.x) * size.y);
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    shuffleArray(order.data(), static_cast<unsigned int>(order.size()));
    return order;
}

// Every tile, taken from the undeformed grid, changed by `move(i, j, quad)`
// and written back.
template <class Move> void moveTiles(CCTiledGrid3DAction& action, Move move)
{
    const ccGridSize& size = action.getGridSize();
    for (int i = 0; i < size.x; ++i) {
        for (int j = 0; j < size.y; ++j) {
            // `move` edits a local copy; the grid sees the result only through setTile.
            ccQuad3 q = action.originalTile(ccg(i, j));
            move(i, j, q);
            action.setTile(ccg(i, j), q);
        }
    }
}

// Alternate tiles of a strip one tile across slide apart by `distance`,
// even ones back and odd ones forth: the `count` rows of a one-column grid
// sideways, or the `count` columns of a one-row grid up and down.
void slideAlternately(CCTiledGrid3DAction& action, int count, bool rows, float distance)
{
    for (int k = 0; k < count; ++k) {
        const ccGridSize position = rows ? ccg(0, k) : ccg(k, 0);
        ccQuad3 q = action.originalTile(position);
        // With a distance of 100, strips 0 and 2 move by -100 and strips 1 and 3 by +100.
        const float step = (k % 2 == 0) ? -distance : distance;
        shiftQuad(q, rows ? step : 0.0f, rows ? 0.0f : step);
        action.setTile(position, q);
    }
}

}  // namespace

// --- CCShakyTiles3D ----------------------------------------------------------------

CCShakyTiles3D* CCShakyTiles3D::create(int range, bool shakeZ, const ccGridSize& gridSize, float duration)
{
    return make<CCShakyTiles3D>(&CCShakyTiles3D::initWithRange, range, shakeZ, gridSize, duration);
}

bool CCShakyTiles3D::initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration)
{
    // The base class goes first; if it refuses the size or duration, the fields below keep their
    // earlier values.
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCShakyTiles3D::initWithRange, m_nRandrange, m_bShakeZ, m_sGridSize, m_duration);
}

void CCShakyTiles3D::update(float time)
{
    (void)time;
    // Progress plays no part: fresh offsets are drawn at each update, and since they start from
    // the undeformed tiles, the picture trembles around its place instead of drifting away.
    moveTiles(*this, [&](int, int, ccQuad3& q) { jitter(q, m_nRandrange, m_bShakeZ); });
}

// --- CCShatteredTiles3D ----------------------------------------------------------------

CCShatteredTiles3D* CCShatteredTiles3D::create(
    int range, bool shatterZ, const ccGridSize& gridSize, float duration)
{
    return make<CCShatteredTiles3D>(&CCShatteredTiles3D::initWithRange, range, shatterZ, gridSize, duration);
}

bool CCShatteredTiles3D::initWithRange(int range, bool shatterZ, const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    // Only initialising clears the flag. Starting the action again does not touch it, so the tiles
    // are jittered once per initialisation.
    m_bOnce = false;
    m_nRandrange = range;
    m_bShatterZ = shatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCShatteredTiles3D::initWithRange, m_nRandrange, m_bShatterZ, m_sGridSize, m_duration);
}

void CCShatteredTiles3D::update(float time)
{
    (void)time;
    // Later updates write nothing, so the quads stored by the first one stay in the grid.
    if (m_bOnce)
        return;
    moveTiles(*this, [&](int, int, ccQuad3& q) { jitter(q, m_nRandrange, m_bShatterZ); });
    m_bOnce = true;
}

// --- CCShuffleTiles ----------------------------------------------------------------

CCShuffleTiles* CCShuffleTiles::create(int seed, const ccGridSize& gridSize, float duration)
{
    return make<CCShuffleTiles>(&CCShuffleTiles::initWithSeed, seed, gridSize, duration);
}

bool CCShuffleTiles::initWithSeed(int seed, const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nSeed = seed;
    // With these lists empty, an update that comes before startWithTarget finds no tiles and moves
    // nothing.
    m_tileOrder.clear();
    m_tiles.clear();
    m_nTileCount = 0;
    return true;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCShuffleTiles::initWithSeed, m_nSeed, m_sGridSize, m_duration);
}

void CCShuffleTiles::shuffle(int* array, unsigned int count)
{
    shuffleArray(array, count);
}

ccGridSize CCShuffleTiles::getDelta(const ccGridSize& position)
{
    const long index = static_cast<long>(position.x) * m_sGridSize.y + position.y;
    // A position whose number is outside the order, as any is before the start, gets a zero delta
    // and so stays where it is. The height test also protects the division and remainder below.
    if (m_sGridSize.y < 1 || index < 0 || index >= static_cast<long>(m_tileOrder.size()))
        return ccg(0, 0);
    const int n = m_tileOrder[static_cast<size_t>(index)];
    // Turns the tile number back into column and row. In a grid 3 wide and 2 high, tile (0, 1) has
    // number 1; if the order holds 4 there, the target is cell (2, 0) and the delta is (2, -1).
    return ccg(n / m_sGridSize.y - position.x, n % m_sGridSize.y - position.y);
}

void CCShuffleTiles::placeTile(const ccGridSize& position, const Tile& tile)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(position);
    const CCPoint step = grid->getStep();
    // Cells become grid units through the step, and the fraction is cut off towards zero so that
    // tiles move by whole units: half a cell at a step of 25 gives 12, and minus half a cell gives
    // -12.
    shiftQuad(q, static_cast<float>(static_cast<int>(tile.offset.x * step.x)),
        static_cast<float>(static_cast<int>(tile.offset.y * step.y)));
    grid->setTile(position, q);
}

void CCShuffleTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    // Drawn anew at each start: a fixed seed repeats the same order, while -1 carries on with the
    // generator's sequence. The order must be in place before getDelta is called in the loop
    // below.
    m_tileOrder = shuffledOrder(m_nSeed, m_sGridSize);
    m_nTileCount = static_cast<unsigned int>(m_tileOrder.size());
    m_tiles.assign(m_nTileCount, Tile {});
    size_t k = 0;
    // k runs in step with the column-by-column numbering. Testing it once per column is enough,
    // because the list holds either a full grid of tiles or none.
    for (int i = 0; i < m_sGridSize.x && k < m_tiles.size(); ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j, ++k) {
            Tile& tile = m_tiles[k];
            // Until the first update the offset holds the tile's own cell; from then on update
            // stores the distance travelled from that cell.
            tile.offset = CCPoint(static_cast<float>(i), static_cast<float>(j));
            tile.startOffset = tile.offset;
            tile.cellDelta = getDelta(ccg(i, j));
        }
    }
}

void CCShuffleTiles::update(float time)
{
    size_t k = 0;
    for (int i = 0; i < m_sGridSize.x && k < m_tiles.size(); ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j, ++k) {
            Tile& tile = m_tiles[k];
            // Moves in a straight line from home at time 0 to the full delta at time 1; a delta of
            // (2, -1) gives (1, -0.5) halfway. The order is a permutation, so no two tiles share a
            // target.
            tile.offset = CCPoint(
                static_cast<float>(tile.cellDelta.x) * time, static_cast<float>(tile.cellDelta.y) * time);
            placeTile(ccg(i, j), tile);
        }
    }
}

// --- the tile fades ----------------------------------------------------------------

CCFadeOutTRTiles* CCFadeOutTRTiles::create(const ccGridSize& gridSize, float duration)
{
    return make<CCFadeOutTRTiles>(&CCFadeOutTRTiles::initWithGridSize, gridSize, duration);
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* zone)
{
    // No initialiser or arguments are passed, since the fades add no fields of their own to copy.
    return copyLevel<CCTiledGrid3DAction>(this, zone);
}

float CCFadeOutTRTiles::tileProgress(const ccGridSize& position, float time)
{
    const float sum = static_cast<float>(m_sGridSize.x) * time + static_cast<float>(m_sGridSize.y) * time;
    // At time 0 there is nothing to divide by, and the answer 1 leaves the tiles whole.
    if (sum == 0.0f)
        return 1.0f;
    // A result of 1 or more means the fade has not reached the tile. In a 4 by 4 grid at time 0.5
    // the sum is 4: tile (2, 2) gives 1 and is whole, while (1, 2) gives 0.75 to the sixth power,
    // about 0.18. The high power makes a tile shrink quickly once the front has passed it.
    return std::pow(static_cast<float>(position.x + position.y) / sum, 6.0f);
}

void CCFadeOutTRTiles::turnOnTile(const ccGridSize& position)
{
    setTile(position, originalTile(position));
}

void CCFadeOutTRTiles::turnOffTile(const ccGridSize& position)
{
    // The empty quad has its corners in one point, so the tile covers no area.
    setTile(position, ccQuad3 {});
}

void CCFadeOutTRTiles::transformTile(const ccGridSize& position, float distance)
{
    ccQuad3 q = originalTile(position);
    CCTiledGrid3D* grid = targetGrid();
    const CCPoint step = grid ? grid->getStep() : CCPoint();
    // Half of the lost size is taken from either side, so the tile shrinks towards its middle.
    // With a step of 20 and a distance of 0.25, both sides move in by 7.5 and a width of 5
    // remains.
    const float dx = step.x / 2.0f * (1.0f - distance);
    const float dy = step.y / 2.0f * (1.0f - distance);
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    setTile(position, q);
}

void CCFadeOutTRTiles::update(float time)
{
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            // Both calls that vary are virtual, so subclasses change the direction or the way of
            // shrinking without their own loop. A tile is rewritten whatever its state, which lets
            // one that was hidden come back if progress decreases.
            const float distance = tileProgress(ccg(i, j), time);
            if (distance == 0.0f)
                turnOffTile(ccg(i, j));
            else if (distance < 1.0f)
                transformTile(ccg(i, j), distance);
            else
                turnOnTile(ccg(i, j));
        }
    }
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(const ccGridSize& gridSize, float duration)
{
    return make<CCFadeOutBLTiles>(&CCFadeOutBLTiles::initWithGridSize, gridSize, duration);
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* zone)
{
    return copyLevel<CCFadeOutTRTiles>(this, zone);
}

float CCFadeOutBLTiles::tileProgress(const ccGridSize& position, float time)
{
    // The sum falls as time passes, so the tiles furthest from the bottom left go first. In a 4 by
    // 4 grid at time 0.5 it is 4: tile (3, 3) gives (4/6) to the sixth power, about 0.09, while
    // (1, 1) gives 64 and stays whole.
    const float sum =
        static_cast<float>(m_sGridSize.x) * (1.0f - time) + static_cast<float>(m_sGridSize.y) * (1.0f - time);
    // The corner tile would divide by zero, so it has a fixed answer, whole, at any time.
    if (position.x + position.y == 0)
        return 1.0f;
    return std::pow(sum / static_cast<float>(position.x + position.y), 6.0f);
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(const ccGridSize& gridSize, float duration)
{
    return make<CCFadeOutUpTiles>(&CCFadeOutUpTiles::initWithGridSize, gridSize, duration);
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* zone)
{
    return copyLevel<CCFadeOutTRTiles>(this, zone);
}

float CCFadeOutUpTiles::tileProgress(const ccGridSize& position, float time)
{
    // Only the row counts, so a row fades as one. With 4 rows at time 0.5 the sum is 2: row 0 is
    // gone, row 1 is at (1/2) to the sixth power, about 0.02, and rows 2 and 3 are whole.
    const float sum = static_cast<float>(m_sGridSize.y) * time;
    if (sum == 0.0f)
        return 1.0f;
    return std::pow(static_cast<float>(position.y) / sum, 6.0f);
}

void CCFadeOutUpTiles::transformTile(const ccGridSize& position, float distance)
{
    ccQuad3 q = originalTile(position);
    CCTiledGrid3D* grid = targetGrid();
    // Only the height shrinks, towards the tile's middle line; the full width is kept, so a fading
    // row narrows to a strip without gaps between its tiles.
    const float dy = (grid ? grid->getStep().y : 0.0f) / 2.0f * (1.0f - distance);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    setTile(position, q);
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(const ccGridSize& gridSize, float duration)
{
    return make<CCFadeOutDownTiles>(&CCFadeOutDownTiles::initWithGridSize, gridSize, duration);
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* zone)
{
    return copyLevel<CCFadeOutUpTiles>(this, zone);
}

float CCFadeOutDownTiles::tileProgress(const ccGridSize& position, float time)
{
    // Mirrors the upward fade by counting down. With 4 rows at time 0.5 the sum is 2, so row 3 is
    // at (2/3) to the sixth power, about 0.09, and row 2 is still whole. Row 0 has no divisor and
    // is answered as whole below.
    const float sum = static_cast<float>(m_sGridSize.y) * (1.0f - time);
    if (position.y == 0)
        return 1.0f;
    return std::pow(sum / static_cast<float>(position.y), 6.0f);
}

// --- CCTurnOffTiles ----------------------------------------------------------------

CCTurnOffTiles* CCTurnOffTiles::create(const ccGridSize& gridSize, float duration)
{
    return create(0, gridSize, duration);
}

CCTurnOffTiles* CCTurnOffTiles::create(int seed, const ccGridSize& gridSize, float duration)
{
    return make<CCTurnOffTiles>(&CCTurnOffTiles::initWithSeed, seed, gridSize, duration);
}

bool CCTurnOffTiles::initWithSeed(int seed, const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nSeed = seed;
    m_tileOrder.clear();
    // A count of 0 makes update do nothing until startWithTarget has drawn an order; update relies
    // on the count matching the length of that order.
    m_nTileCount = 0;
    return true;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCTurnOffTiles::initWithSeed, m_nSeed, m_sGridSize, m_duration);
}

void CCTurnOffTiles::shuffle(int* array, unsigned int count)
{
    shuffleArray(array, count);
}

void CCTurnOffTiles::turnOnTile(const ccGridSize& position)
{
    setTile(position, originalTile(position));
}

void CCTurnOffTiles::turnOffTile(const ccGridSize& position)
{
    setTile(position, ccQuad3 {});
}

void CCTurnOffTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_tileOrder = shuffledOrder(m_nSeed, m_sGridSize);
    m_nTileCount = static_cast<unsigned int>(m_tileOrder.size());
}

void CCTurnOffTiles::update(float time)
{
    if (m_sGridSize.y < 1)
        return;
    // The fraction is dropped, so a tile disappears only when its full share of the time has
    // passed: with 10 tiles, time 0.25 gives 2.5 and hides 2.
    const unsigned int off = static_cast<unsigned int>(time * static_cast<float>(m_nTileCount));
    for (unsigned int k = 0; k < m_nTileCount; ++k) {
        const int n = m_tileOrder[k];
        const ccGridSize position = ccg(n / m_sGridSize.y, n % m_sGridSize.y);
        // The first `off` entries of the order are hidden and the rest restored, so the picture
        // depends on the progress alone and not on earlier updates.
        if (k < off)
            turnOffTile(position);
        else
            turnOnTile(position);
    }
}

// --- CCWavesTiles3D ----------------------------------------------------------------

CCWavesTiles3D* CCWavesTiles3D::create(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    return make<CCWavesTiles3D>(&CCWavesTiles3D::initWithWaves, waves, amplitude, gridSize, duration);
}

bool CCWavesTiles3D::initWithWaves(int waves, float amplitude, const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // Initialising again also undoes a rate set by an amplitude action.
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* zone)
{
    // The amplitude handed on is the current one, including a change made through setAmplitude;
    // the rate is not handed on.
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCWavesTiles3D::initWithWaves, m_nWaves, m_fAmplitude, m_sGridSize, m_duration);
}

void CCWavesTiles3D::update(float time)
{
    moveTiles(*this, [&](int, int, ccQuad3& q) {
        // One height, taken at the bottom left corner, serves the whole tile, so it stays flat.
        // Over the full time the sine passes through m_nWaves complete cycles, and the position
        // shifts the phase by one radian per 100 units of x + y, which makes the wave travel
        // diagonally.
        const float z =
            std::sin(time * kPi * static_cast<float>(m_nWaves) * 2.0f + (q.bl.y + q.bl.x) * 0.01f) *
            m_fAmplitude * m_fAmplitudeRate;
        raise(q, z, false);
    });
}

// --- CCJumpTiles3D ----------------------------------------------------------------

CCJumpTiles3D* CCJumpTiles3D::create(int jumps, float amplitude, const ccGridSize& gridSize, float duration)
{
    return make<CCJumpTiles3D>(&CCJumpTiles3D::initWithJumps, jumps, amplitude, gridSize, duration);
}

bool CCJumpTiles3D::initWithJumps(int jumps, float amplitude, const ccGridSize& gridSize, float duration)
{
    if (!CCTiledGrid3DAction::initWithGridSize(gridSize, duration))
        return false;
    m_nJumps = jumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(
        this, zone, &CCJumpTiles3D::initWithJumps, m_nJumps, m_fAmplitude, m_sGridSize, m_duration);
}

void CCJumpTiles3D::update(float time)
{
    const float sinz =
        std::sin(kPi * time * static_cast<float>(m_nJumps) * 2.0f) * m_fAmplitude * m_fAmplitudeRate;
    // The added 1 shifts the sine by half a cycle, so this height is the opposite of the first.
    // With one jump at time 0.25, the first is the full amplitude up and this one the full
    // amplitude down; with a whole number of jumps both are back at 0 at the end.
    const float sinz2 =
        std::sin(kPi * (time * static_cast<float>(m_nJumps) * 2.0f + 1.0f)) * m_fAmplitude * m_fAmplitudeRate;
    // Tiles whose column and row add up to an even number take the first height, so tiles sharing
    // an edge move in opposite directions. The height is added to the tile's original depth.
    moveTiles(*this, [&](int i, int j, ccQuad3& q) { raise(q, ((i + j) % 2 == 0) ? sinz : sinz2, true); });
}

// --- CCSplitRows, CCSplitCols ----------------------------------------------------------------

CCSplitRows* CCSplitRows::create(int rows, float duration)
{
    return make<CCSplitRows>(&CCSplitRows::initWithRows, rows, duration);
}

bool CCSplitRows::initWithRows(int rows, float duration)
{
    m_nRows = rows;
    // One column makes each row a single tile, which is the layout slideAlternately expects for
    // rows.
    return CCTiledGrid3DAction::initWithGridSize(ccg(1, rows), duration);
}

CCObject* CCSplitRows::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(this, zone, &CCSplitRows::initWithRows, m_nRows, m_duration);
}

void CCSplitRows::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    // Read once per start, so a window resized while the action runs does not alter the distance
    // until the next start.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float time)
{
    // The shift grows evenly with time, from none to a full window width; even rows go left and
    // odd ones right.
    slideAlternately(*this, m_sGridSize.y, true, m_winSize.width * time);
}

CCSplitCols* CCSplitCols::create(int cols, float duration)
{
    return make<CCSplitCols>(&CCSplitCols::initWithCols, cols, duration);
}

bool CCSplitCols::initWithCols(int cols, float duration)
{
    m_nCols = cols;
    // The same layout turned round: a single row, in which a tile is a whole column.
    return CCTiledGrid3DAction::initWithGridSize(ccg(cols, 1), duration);
}

CCObject* CCSplitCols::copyWithZone(CCZone* zone)
{
    return copyLevel<CCTiledGrid3DAction>(this, zone, &CCSplitCols::initWithCols, m_nCols, m_duration);
}

void CCSplitCols::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float time)
{
    // Passing false sends the shift into y, so even columns go down and odd ones up, by half the
    // window's height at time 0.5.
    slideAlternately(*this, m_sGridSize.x, false, m_winSize.height * time);
}

}  // namespace engine
