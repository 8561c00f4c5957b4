// libcrypto is opened on first use: once open, every function of its table
// is there, and every thread gets the same table.
#include "game/foundation/crypto/CryptoLibrary.h"
#include "support/library_table.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CryptoLibrary, OpenedOnceWithEveryFunction)
{
    const int kThreads = 8;
    std::vector<const CryptoLibrary*> tables(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { tables[i] = cryptoLibrary(); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(nullptr, tables[0]);
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(tables[0], tables[i]);
    EXPECT_EQ(std::vector<size_t>(), emptyTableSlots(tables[0], sizeof(CryptoLibrary)));
}

}  // namespace
