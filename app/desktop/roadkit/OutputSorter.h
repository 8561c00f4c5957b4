#pragma once

#include <string>
#include <thread>

// While the tour runs, its standard output holds its own lines only: the
// game's developer output (the engine's log, the layout files read, the
// replies and records some panels write) goes to a file beside the tour's
// pictures instead. Standard output is taken over by a pipe whose lines a
// thread hands on: those of the road and the tour ("road: ", "tour: ", a
// fault's indented line, "screenshot of the ...") to the real standard output
// at once, every other line to the file.
class OutputSorter {
public:
    // Starts sorting; false (and nothing changed) when the file or the pipe
    // cannot be had.
    bool start(const std::string& logPath);
    // Hands on what is left and gives standard output back.
    void stop();
    ~OutputSorter() { stop(); }

    // Whether a line is one of the road's or the tour's.
    static bool isRoadLine(const std::string& line);

private:
    int m_saved = -1;  // the real standard output
    std::thread m_reader;
};
