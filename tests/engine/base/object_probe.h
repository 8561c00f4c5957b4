/*
 * Gives the tests an object whose copies report to the same counter as the original, through a raw
 * pointer, so that int must outlive each probe and each copy.
 */
#ifndef TESTS_ENGINE_BASE_OBJECT_PROBE_H
#define TESTS_ENGINE_BASE_OBJECT_PROBE_H

#include "engine/base/CCObject.h"

// A copyable object with a value that counts its own destructions.
class Probe : public engine::CCObject {
public:
    explicit Probe(int value = 0, int* deaths = nullptr) : value(value), deaths(deaths) { }
    ~Probe() override
    {
        if (deaths)
            ++*deaths;
    }

    engine::CCObject* copyWithZone(engine::CCZone*) override { return new Probe(value, deaths); }
    bool isEqual(const engine::CCObject* other) override
    {
        // Null or another type casts to null here and so compares unequal.
        const Probe* probe = dynamic_cast<const Probe*>(other);
        return probe && probe->value == value;
    }

    int value;
    int* deaths;
};

#endif
