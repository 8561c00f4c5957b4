// The umbrella header compiles on its own and brings in the engine's core types.
#include "engine/engine.h"

#include <gtest/gtest.h>

TEST(Umbrella, CoreTypesAreReachable)
{
    engine::CCArray* array = engine::CCArray::create();
    array->addObject(engine::CCString::create("a"));
    EXPECT_EQ(array->count(), 1u);
    EXPECT_FLOAT_EQ(engine::ccpDistance(engine::ccp(0, 0), engine::ccp(3, 4)), 5.0f);
}
