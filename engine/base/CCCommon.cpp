/*
 * Sends log lines to standard output and an optional observer, and keeps a record of alerts. Both
 * log functions end in emitLogLine, and CCMessageBox logs through CCConsoleLog before calling its
 * presenter. The observer, presenter and records are process-wide and unlocked.
 */
#include "engine/base/CCCommon.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {

const size_t kLogBufferSize = 16 * 1024;

CCLogObserver s_logObserver = nullptr;
CCMessageBoxPresenter s_messageBoxPresenter = nullptr;

std::vector<CCMessageBoxRecord>& messageBoxRecords()
{
    static std::vector<CCMessageBoxRecord> records;
    return records;
}

void emitLogLine(const char* text)
{
    // Fuzz builds leave the line to the observer only.
#ifndef VM_QUIET_LOG
    std::printf("Engine: %s\n", text);
    // Flushing per line keeps the latest output from being lost in the buffer if the process
    // crashes.
    std::fflush(stdout);
#endif
    if (s_logObserver)
        s_logObserver(text);
}

}  // namespace

void CCConsoleLog(const char* format, ...)
{
    char buffer[kLogBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // vsnprintf stops at 16383 characters and adds the terminator; a null format skips this
        // and logs an empty line.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    emitLogLine(buffer);
}

void CCLuaLog(const char* message)
{
    emitLogLine(message ? message : "");
}

void CCSetLogObserver(CCLogObserver observer)
{
    s_logObserver = observer;
}

void CCMessageBox(const char* message, const char* title)
{
    // The presenter receives strings from this local copy, so they stay valid even if it clears
    // the records or raises another alert.
    CCMessageBoxRecord record;
    record.title = title ? title : "";
    record.message = message ? message : "";
    messageBoxRecords().push_back(record);
    CCConsoleLog("Message box: %s: %s", record.title.c_str(), record.message.c_str());
    if (s_messageBoxPresenter)
        s_messageBoxPresenter(record.title.c_str(), record.message.c_str());
}

const std::vector<CCMessageBoxRecord>& CCMessageBoxRecords()
{
    return messageBoxRecords();
}

void CCClearMessageBoxRecords()
{
    messageBoxRecords().clear();
}

void CCSetMessageBoxPresenter(CCMessageBoxPresenter presenter)
{
    s_messageBoxPresenter = presenter;
}

}  // namespace engine
