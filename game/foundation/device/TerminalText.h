#pragma once

#include <cstddef>
#include <string>

// `text` as one line of a terminal shows it, for a value a program echoes
// back that it did not write itself (an option's value it refuses, a path a
// request named): a line break in it would start a line of its own, and an
// escape sequence would reach the terminal as a command. Each control
// character is written as an escape instead: a line feed, a carriage
// return and a tab as \n, \r and \t, every other C0 byte, DEL and the two
// bytes of a C1 character in UTF-8 as \xHH (ESC as \x1b). Any other byte
// is kept, so a name in Chinese stays readable, and text escaped already
// reads the same escaped again (a log line made of escaped parts). Past
// `limit` bytes of what it writes, the rest is left out and "..." ends it.
std::string terminalText(const std::string& text, std::size_t limit = std::string::npos);
