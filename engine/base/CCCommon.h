#ifndef ENGINE_BASE_CCCOMMON_H
#define ENGINE_BASE_CCCOMMON_H

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// Developer log: "Engine: " and the formatted text, one line on standard output.
// The formatted text is cut to fit a 16 KB buffer.
void CCConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Log line for a message coming from a script; the message is printed as is,
// never used as a format.
void CCLuaLog(const char* message);

// Optional observer of every log line (the text after the prefix). Null by
// default; tests set it to read what was logged.
typedef void (*CCLogObserver)(const char* text);
void CCSetLogObserver(CCLogObserver observer);

// A system alert. On the desktop it is recorded (title, message), logged and
// handed to the presenter when one is set (the window shell shows a message box).
void CCMessageBox(const char* message, const char* title);

struct CCMessageBoxRecord {
    std::string title;
    std::string message;
};

// Alerts shown so far, oldest first.
const std::vector<CCMessageBoxRecord>& CCMessageBoxRecords();
void CCClearMessageBoxRecords();

typedef void (*CCMessageBoxPresenter)(const char* title, const char* message);
void CCSetMessageBoxPresenter(CCMessageBoxPresenter presenter);

}  // namespace engine

#endif
