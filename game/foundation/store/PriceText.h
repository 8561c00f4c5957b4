#pragma once

#include <string>

// The first decimal number in a text such as a price ("¥6.00", "US$ 0.99"):
// skips to the first digit or sign, then reads an optional sign, digits and
// one decimal point. 0 when the text holds no number.
double parseFirstNumber(const std::string& text);
