#pragma once
// The process's time zone set for as long as the object lives, then the one
// before put back: what a test of wall-clock times reads them in.
//
//   vmtest::TimeZone zone("Asia/Tokyo");

#include <cstdlib>
#include <ctime>
#include <string>

namespace vmtest {

class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace vmtest
