#include "engine/platform/desktop/CCAccelerometerDispatcher.h"

namespace engine {

CCAccelerometerDispatcher* CCAccelerometerDispatcher::sharedDispatcher()
{
    static CCAccelerometerDispatcher dispatcher;
    return &dispatcher;
}

void CCAccelerometerDispatcher::didAccelerate(const CCAccelerationReading& reading)
{
    if (m_pDelegate == nullptr) {
        return;
    }
    // The delegate may keep or change the reading it is given; hand it a copy.
    CCAccelerationReading copy = reading;
    m_pDelegate->onAcceleration(&copy);
}

void CCAccelerometer::registerDelegate(CCAccelerometerDelegate* delegate)
{
    CCAccelerometerDispatcher::sharedDispatcher()->setDelegate(delegate);
}

}  // namespace engine
