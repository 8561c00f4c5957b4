#pragma once
// What the art library's templates (Art.cpp) and the expressions they hold
// (ArtExpression.cpp) share of SVG: a figure written as the templates write
// it, a document read, and the ink of one of its elements.
#include <librsvg/rsvg.h>

#include <map>
#include <memory>
#include <string>

#include "tools/content/Art.h"

namespace content {

// A figure as the SVG gets it: at most three decimals, no trailing zeros.
std::string number(double value);

// Frees a GLib error on leaving the scope.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    std::string message() const { return error && error->message ? error->message : "unknown fault"; }
};

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

// The document `svg` read; null with `error` when it does not read.
Handle parse(const std::string& svg, std::string* error);
// The ink rectangle of the element with `id` when the document is drawn at
// width x height; false when there is no such element.
bool inkOf(RsvgHandle* handle, const char* id, int width, int height, RsvgRectangle* ink);

// Evaluates the `{{...}}` expression `text` of the template `art` drawn at
// `width` x `height` with the parameters' `values`: its value as the SVG
// gets it (a number written by number()); false with `error` when it does
// not evaluate.
bool evaluateArtExpression(const std::string& text, const ArtTemplate& art,
    const std::map<std::string, std::string>& values, int width, int height, std::string* result,
    std::string* error);

}  // namespace content
