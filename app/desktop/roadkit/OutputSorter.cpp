/*
 * Splits standard output by line while a tour runs. start() puts a pipe in the place of file
 * descriptor 1, and a reader thread hands each line either to the real output or to the log file;
 * stop() restores the descriptor, which ends the pipe, and joins the thread. m_saved doubles as
 * the running flag: below zero, nothing is being sorted.
 */
#include "app/desktop/roadkit/OutputSorter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

bool OutputSorter::isRoadLine(const std::string& line)
{
    for (const char* start :
        {"road: ", "tour: ", "ledger: ", "days: ", "tasks: ", "        - ", "screenshot of the "})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

bool OutputSorter::start(const std::string& logPath)
{
    if (m_saved >= 0)
        return true;
    std::FILE* log = std::fopen(logPath.c_str(), "w");
    int ends[2];
    if (!log || pipe(ends) != 0) {
        if (log)
            std::fclose(log);
        return false;
    }
    // Text still buffered belongs to the real output; unflushed, it would go into the pipe.
    std::fflush(stdout);
    std::cout.flush();
    m_saved = dup(STDOUT_FILENO);
    // Two duplicates of the real output: m_saved is for stop() to restore, forward belongs to the
    // thread, whose fclose closes it.
    const int forward = m_saved >= 0 ? dup(m_saved) : -1;
    if (forward < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        if (forward >= 0)
            close(forward);
        if (m_saved >= 0)
            close(m_saved);
        m_saved = -1;
        close(ends[0]);
        close(ends[1]);
        std::fclose(log);
        return false;
    }
    // Standard output is now the write end. With this second one left open the reader would meet
    // no end of file, and the join in stop() would hang.
    close(ends[1]);
    m_reader = std::thread([in = ends[0], forward, log]() {
        std::FILE* source = fdopen(in, "r");
        std::FILE* out = fdopen(forward, "w");
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while (source && out && (length = getline(&line, &capacity, source)) > 0) {
            std::FILE* to = isRoadLine(std::string(line, static_cast<size_t>(length))) ? out : log;
            std::fwrite(line, 1, static_cast<size_t>(length), to);
            std::fflush(to);
        }
        std::free(line);
        if (source)
            std::fclose(source);
        if (out)
            std::fclose(out);
        std::fclose(log);
    });
    return true;
}

void OutputSorter::stop()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    std::cout.flush();
    // Standard output back on the real one closes the pipe's last writer:
    // the reader reads what is left and ends.
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
    m_saved = -1;
    if (m_reader.joinable())
        m_reader.join();
}
