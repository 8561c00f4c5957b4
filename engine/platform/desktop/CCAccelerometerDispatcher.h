#ifndef ENGINE_BASE_DESKTOP_CCACCELEROMETERDISPATCHER_H
#define ENGINE_BASE_DESKTOP_CCACCELEROMETERDISPATCHER_H

#include "engine/platform/CCAccelerometer.h"

namespace engine {

// Hands accelerometer readings to one delegate at a time. The desktop has no
// sensor of its own; readings come from whoever feeds didAccelerate.
class CCAccelerometerDispatcher {
public:
    static CCAccelerometerDispatcher* sharedDispatcher();

    // Null stops the readings.
    void setDelegate(CCAccelerometerDelegate* delegate) { m_pDelegate = delegate; }
    CCAccelerometerDelegate* getDelegate() const { return m_pDelegate; }

    // One reading; reaches the delegate when one is set.
    void didAccelerate(const CCAccelerationReading& reading);

private:
    CCAccelerometerDelegate* m_pDelegate = nullptr;
};

}  // namespace engine

#endif
