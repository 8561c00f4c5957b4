// libxml2 and libtiff are opened on first use: once open, every function of
// their tables is there, and every thread gets the same table.
#include "engine/platform/CCTiffLibrary.h"
#include "engine/platform/CCXmlLibrary.h"
#include "support/library_table.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace engine;

namespace {

TEST(LibraryTables, OpenedOnceWithEveryFunction)
{
    // The first use comes from several threads at once.
    const int kThreads = 8;
    std::vector<const CCXmlLibrary*> xml(kThreads);
    std::vector<const CCTiffLibrary*> tiff(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            xml[i] = ccXmlLibrary();
            tiff[i] = ccTiffLibrary();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(xml[0], xml[i]);
        EXPECT_EQ(tiff[0], tiff[i]);
    }

    const struct {
        const char* library;
        const void* table;
        size_t size;
    } cases[] = {
        {"libxml2", xml[0], sizeof(CCXmlLibrary)},
        {"libtiff", tiff[0], sizeof(CCTiffLibrary)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        ASSERT_NE(nullptr, c.table);
        EXPECT_EQ(std::vector<size_t>(), emptyTableSlots(c.table, c.size));
    }
}

}  // namespace
