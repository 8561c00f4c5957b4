#ifndef ENGINE_BASE_CCACCELEROMETER_H
#define ENGINE_BASE_CCACCELEROMETER_H

namespace engine {

// One reading in units of gravity, already turned to the interface orientation.
struct CCAccelerationReading {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;  // seconds
};

class CCAccelerometerDelegate {
public:
    virtual void onAcceleration(CCAccelerationReading* reading) = 0;

protected:
    ~CCAccelerometerDelegate() = default;
};

// The director's accelerometer front: hands one delegate to the shell's
// accelerometer dispatcher.
class CCAccelerometer {
public:
    // Null stops the readings.
    void registerDelegate(CCAccelerometerDelegate* delegate);
};

}  // namespace engine

#endif
