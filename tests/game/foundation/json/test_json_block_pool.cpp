#include "game/foundation/json/JsonBlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using JsonBox::detail::BlockPool;

namespace {

// Blocks handed out and not yet released, each filled with its own byte so
// that a block handed out twice, or overlapping another, shows.
class LiveBlocks {
public:
    explicit LiveBlocks(std::size_t cls) : _bytes(BlockPool::blockBytes(cls)) { }

    void add(void* block)
    {
        auto* at = static_cast<unsigned char*>(block);
        ASSERT_NE(at, nullptr);
        const auto next = _live.lower_bound(at);
        if (next != _live.end())
            ASSERT_GE(next->first, at + _bytes) << "overlaps the block after it";
        if (next != _live.begin())
            ASSERT_LE(std::prev(next)->first + _bytes, at) << "overlaps the block before it";
        const unsigned char mark = static_cast<unsigned char>(++_marks);
        std::memset(at, mark, _bytes);
        _live[at] = mark;
    }

    void remove(void* block) { _live.erase(static_cast<unsigned char*>(block)); }

    // Every live block still holds its mark.
    void check() const
    {
        for (const auto& entry : _live)
            for (std::size_t k = 0; k < _bytes; ++k)
                ASSERT_EQ(entry.first[k], entry.second) << "a live block was written by the pool";
    }

private:
    std::size_t _bytes;
    std::map<unsigned char*, unsigned char> _live;
    unsigned _marks = 0;
};

}  // namespace

TEST(JsonBlockPool, SizeClassesCoverEveryRequest)
{
    for (std::size_t bytes = 1; bytes <= BlockPool::kLargest; ++bytes) {
        SCOPED_TRACE(bytes);
        const std::size_t cls = BlockPool::classOf(bytes);
        ASSERT_LT(cls, BlockPool::kClasses);
        EXPECT_GE(BlockPool::blockBytes(cls), bytes);
        EXPECT_LT(BlockPool::blockBytes(cls), std::max(bytes, BlockPool::kSmallest) + BlockPool::kGranule);
    }
}

// Release patterns a document's blocks meet, each followed by handing the
// same number out again: nothing live is touched, nothing is handed out twice,
// and no free byte is lost.
TEST(JsonBlockPool, ReleasePatternsKeepBlocksIntactAndAccounted)
{
    struct Case {
        const char* name;
        std::size_t bytes;
        // Order in which the blocks (numbered in the order handed out) go back.
        std::vector<std::size_t> (*order)(std::size_t count);
        bool ranges;  // released as ranges of neighbours where they are
    };
    auto inOrder = [](std::size_t n) {
        std::vector<std::size_t> v(n);
        std::iota(v.begin(), v.end(), 0);
        return v;
    };
    const Case cases[] = {
        {"in order", 72, +inOrder, false},
        {"reversed", 72,
            +[](std::size_t n) {
                std::vector<std::size_t> v(n);
                std::iota(v.rbegin(), v.rend(), 0);
                return v;
            },
            false},
        {"shuffled", 24,
            +[](std::size_t n) {
                std::vector<std::size_t> v(n);
                std::iota(v.begin(), v.end(), 0);
                std::shuffle(v.begin(), v.end(), std::mt19937(7));
                return v;
            },
            false},
        {"groups of 13, last group first, permuted inside", 72,
            +[](std::size_t n) {
                const std::size_t permutation[13] = {0, 3, 10, 4, 2, 5, 7, 1, 9, 8, 6, 11, 12};
                std::vector<std::size_t> v;
                for (std::size_t group = n / 13; group-- > 0;)
                    for (std::size_t k : permutation)
                        v.push_back(group * 13 + k);
                return v;
            },
            false},
        {"groups of 11 as ranges, last first", 88,
            +[](std::size_t n) {
                std::vector<std::size_t> v;
                for (std::size_t group = n / 11; group-- > 0;)
                    for (std::size_t k = 0; k < 11; ++k)
                        v.push_back(group * 11 + k);
                return v;
            },
            true},
        {"smallest blocks", 8, +inOrder, false},
        {"largest blocks", 128, +inOrder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t cls = BlockPool::classOf(c.bytes);
        const std::size_t size = BlockPool::blockBytes(cls);
        BlockPool pool {};
        LiveBlocks live(cls);
        const std::size_t count = 13 * 11 * 40;  // spans several chunks
        std::vector<char*> blocks;
        for (std::size_t k = 0; k < count; ++k) {
            blocks.push_back(static_cast<char*>(pool.allocate(cls)));
            ASSERT_NO_FATAL_FAILURE(live.add(blocks.back()));
        }
        const std::size_t freeBefore = pool.freeBytes(cls);
        // Release half, checking the other half stays intact, then the rest.
        const std::vector<std::size_t> order = c.order(count);
        ASSERT_EQ(order.size(), count);
        for (std::size_t at = 0; at < order.size();) {
            std::size_t run = 1;
            if (c.ranges)
                while (at + run < order.size() && blocks[order[at + run]] == blocks[order[at]] + run * size)
                    ++run;
            for (std::size_t k = 0; k < run; ++k)
                live.remove(blocks[order[at + k]]);
            if (run == 1)
                pool.release(blocks[order[at]], cls);
            else
                pool.releaseRange(blocks[order[at]], blocks[order[at]] + run * size, cls);
            at += run;
            if (at == order.size() / 2)
                ASSERT_NO_FATAL_FAILURE(live.check());
        }
        EXPECT_EQ(pool.freeBytes(cls), freeBefore + count * size);
        for (std::size_t k = 0; k < count; ++k)
            ASSERT_NO_FATAL_FAILURE(live.add(pool.allocate(cls)));
        EXPECT_EQ(pool.freeBytes(cls), freeBefore) << "the blocks released were handed out again";
        live.check();
    }
}

// A document released member range by member range, last row first, leaves
// its blocks in a few long runs, so the next one is read into neighbouring
// blocks again; single blocks released from elsewhere in between (members
// added later, objects that crossed chunks) do not cut those runs.
TEST(JsonBlockPool, RowsReleasedAsRangesJoinIntoLongRuns)
{
    const std::size_t cls = BlockPool::classOf(72);
    const std::size_t size = BlockPool::blockBytes(cls);
    BlockPool pool {};
    std::vector<char*> loose;
    for (int k = 0; k < 800; ++k)
        loose.push_back(static_cast<char*>(pool.allocate(cls)));
    const std::size_t rows = 3000, perRow = 13;
    std::vector<char*> blocks;
    for (std::size_t k = 0; k < rows * perRow; ++k)
        blocks.push_back(static_cast<char*>(pool.allocate(cls)));
    std::size_t looseReleased = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t row = rows; row-- > 0;) {
            // Each row's blocks as the stretches that lie side by side.
            std::size_t first = row * perRow;
            for (std::size_t k = first + 1; k <= (row + 1) * perRow; ++k)
                if (k == (row + 1) * perRow || blocks[k] != blocks[k - 1] + size) {
                    pool.releaseRange(blocks[first], blocks[k - 1] + size, cls);
                    first = k;
                }
            if (row % 40 == 0 && looseReleased < loose.size()) {
                pool.release(loose[looseReleased], cls);  // every other one: no two are neighbours
                looseReleased += 2;
            }
        }
        // A chunk holds about 900 blocks: a run or two per chunk, and the loose blocks.
        EXPECT_LE(pool.runCount(cls), 2 * (rows * perRow * size / (64 * 1024) + 1) + looseReleased / 2);
        std::size_t apart = 0;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            blocks[k] = static_cast<char*>(pool.allocate(cls));
            if (k % perRow && blocks[k] != blocks[k - 1] + size)
                ++apart;
        }
        // Rows cut only where a chunk ends (about one in 70).
        EXPECT_LE(apart, rows / 50) << "rows read into blocks apart";
    }
}

// Random handing out and releasing, of one size, across the whole pool.
TEST(JsonBlockPool, MixedTrafficNeverHandsOutALiveBlock)
{
    for (std::size_t bytes : {16u, 40u, 72u, 128u}) {
        SCOPED_TRACE(bytes);
        const std::size_t cls = BlockPool::classOf(bytes);
        BlockPool pool {};
        LiveBlocks live(cls);
        std::vector<void*> held;
        std::mt19937 random(static_cast<unsigned>(bytes));
        for (int step = 0; step < 20000; ++step) {
            if (held.empty() || random() % 3 != 0) {
                held.push_back(pool.allocate(cls));
                ASSERT_NO_FATAL_FAILURE(live.add(held.back()));
            } else {
                const std::size_t at = random() % held.size();
                live.remove(held[at]);
                pool.release(held[at], cls);
                held[at] = held.back();
                held.pop_back();
            }
        }
        live.check();
    }
}

// What a pool holds when its thread ends goes to the shared lists, from which
// a thread whose pool is gone, or another pool, takes blocks.
TEST(JsonBlockPool, SpilledBlocksAreTakenFromTheSharedLists)
{
    const std::size_t cls = BlockPool::classOf(56);
    LiveBlocks live(cls);
    std::vector<void*> spilled;
    {
        BlockPool ending {};
        for (int k = 0; k < 50; ++k)
            spilled.push_back(ending.allocate(cls));
        for (void* block : spilled)
            ending.release(block, cls);
        ending.spillAll();
        EXPECT_EQ(ending.freeBytes(cls), 0u);
    }
    // Drain the shared lists one block at a time, as an ended thread does.
    std::size_t taken = 0;
    while (void* block = BlockPool::allocateShared(cls)) {
        ASSERT_NO_FATAL_FAILURE(live.add(block));
        ++taken;
    }
    EXPECT_GE(taken, spilled.size());
    live.check();
    // Blocks released by an ended thread are handed to the next pool that runs dry.
    void* returned = BlockPool::allocateShared(cls);
    EXPECT_EQ(returned, nullptr);
    BlockPool::releaseShared(spilled.front(), cls);
    BlockPool next {};
    EXPECT_EQ(next.allocate(cls), spilled.front());
}
