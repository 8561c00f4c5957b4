#pragma once

#include <string>
#include <vector>

// String-table texts that take values ("%d", "%s", "%02d" …) are filled
// here, never handed to printf: the texts come from data, and a text whose
// markers do not match what the caller passes must not read past its
// arguments.
//
// Each marker takes the next value, in order, already written as text.
// A marker is "%", optional flags ("-", "0", "+", "#"; a blank after
// "%" is text), an optional
// width, an optional precision, an optional length ("h", "hh", "l", "ll",
// "L", "q", "j", "z", "t") and one conversion letter ("d i u o x X f F e E
// g G a A c s p @"). The width pads the value with spaces on the left (on
// the right with "-"), or with zeros after any sign when "0" is given; the
// precision cuts a "%s" value. "%%" gives "%". A marker left without a value
// stays as written, and so does a "%" that starts no marker: the template is
// filled as far as its values go and nothing more is read.
std::string fillTextTemplate(const std::string& text, const std::vector<std::string>& values);

// `text` with `count` in place of its first "%d" only; "%%" gives "%" and any
// other "%" stays as it is. The collection texts take one count this way.
std::string fillCount(const std::string& text, int count);
