// FreeType and fontconfig, opened at the first call of one of their
// functions (see CCForwardedLibrary.h): the first frame shows no text, so
// neither they nor the libraries they bring along are in the scope the GL
// driver binds in. Every function of theirs the program, its tools and its
// tests call is forwarded here.
#include <cstdarg>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/base/CCForwardedLibrary.h"

// return type, name, parameters, arguments
#define VM_FREETYPE_FUNCTIONS(X)                                                                             \
    X(FT_Error, FT_Init_FreeType, (FT_Library * library), (library))                                         \
    X(FT_Error, FT_Done_FreeType, (FT_Library library), (library))                                           \
    X(FT_Error, FT_New_Face, (FT_Library library, const char* path, FT_Long index, FT_Face* face),           \
        (library, path, index, face))                                                                        \
    X(FT_Error, FT_Done_Face, (FT_Face face), (face))                                                        \
    X(FT_Error, FT_Select_Charmap, (FT_Face face, FT_Encoding encoding), (face, encoding))                   \
    X(FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))    \
    X(FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))                               \
    X(FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph, FT_Int32 flags), (face, glyph, flags))          \
    X(FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode))

// Rows have the same four parts as the FreeType list. The parentheses around parameters and
// arguments keep their commas from splitting them, so X receives four macro arguments however many
// parameters a function has. The argument names must repeat the parameter names in the same order:
// FcPatternAddInteger takes p, object and i and passes on (p, object, i). FcObjectSetBuild has no
// row, since a "..." list cannot be named and passed on; FcObjectSetVaBuild is listed for it
// instead.
#define VM_FONTCONFIG_FUNCTIONS(X)                                                                           \
    X(FcBool, FcInit, (void), ())                                                                            \
    X(FcConfig*, FcInitLoadConfigAndFonts, (void), ())                                                       \
    X(void, FcConfigDestroy, (FcConfig * config), (config))                                                  \
    X(FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern * p, FcMatchKind kind), (config, p, kind))   \
    X(void, FcDefaultSubstitute, (FcPattern * p), (p))                                                       \
    X(FcPattern*, FcPatternCreate, (void), ())                                                               \
    X(void, FcPatternDestroy, (FcPattern * p), (p))                                                          \
    X(FcPattern*, FcNameParse, (const FcChar8* name), (name))                                                \
    X(FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))     \
    X(FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i))               \
    X(FcResult, FcPatternGetString, (const FcPattern* p, const char* object, int n, FcChar8** s),            \
        (p, object, n, s))                                                                                   \
    X(FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i),                \
        (p, object, n, i))                                                                                   \
    X(FcResult, FcPatternGetCharSet, (const FcPattern* p, const char* object, int n, FcCharSet** c),         \
        (p, object, n, c))                                                                                   \
    X(FcCharSet*, FcCharSetCopy, (FcCharSet * c), (c))                                                       \
    X(void, FcCharSetDestroy, (FcCharSet * c), (c))                                                          \
    X(FcBool, FcCharSetHasChar, (const FcCharSet* c, FcChar32 ucs4), (c, ucs4))                              \
    X(FcPattern*, FcFontMatch, (FcConfig * config, FcPattern * p, FcResult * result), (config, p, result))   \
    X(FcFontSet*, FcFontSort,                                                                                \
        (FcConfig * config, FcPattern * p, FcBool trim, FcCharSet * *csp, FcResult * result),                \
        (config, p, trim, csp, result))                                                                      \
    X(FcFontSet*, FcFontList, (FcConfig * config, FcPattern * p, FcObjectSet * os), (config, p, os))         \
    X(void, FcFontSetDestroy, (FcFontSet * s), (s))                                                          \
    X(FcObjectSet*, FcObjectSetVaBuild, (const char* first, va_list va), (first, va))                        \
    X(void, FcObjectSetDestroy, (FcObjectSet * os), (os))

// The list is handed over by name, so the macro can expand it with an X of its own. The second
// argument is the accessor's name, which the forwarders and FcObjectSetBuild below use, so this
// has to come before them. The number at the end of the file name is the library's binary
// interface version: the headers this is compiled with must describe the same one, as callers read
// structures such as the face directly.
CC_FORWARDED_LIBRARY(VM_FREETYPE_FUNCTIONS, freetype, "libfreetype.so.6", "fonts")
CC_FORWARDED_LIBRARY(VM_FONTCONFIG_FUNCTIONS, fontconfig, "libfontconfig.so.1", "fonts")

extern "C" {
// The rows have no place for the accessor, so it reaches CC_FORWARDED_CALL through this macro,
// which is looked up when the list is expanded. It has to be undefined before it gets its second
// value, because redefining a macro with different contents is an error.
#define CC_FORWARDED_ACCESSOR freetype
// Defines a function for each row under the library's own name and with C linkage, so code that
// includes the normal FreeType header links to these definitions without a change. A FreeType
// function that the program starts to use needs a row in the list, with the signature from the
// header; a differing return type or parameter would conflict with the header's declaration.
VM_FREETYPE_FUNCTIONS(CC_FORWARDED_CALL)
#undef CC_FORWARDED_ACCESSOR
#define CC_FORWARDED_ACCESSOR fontconfig
VM_FONTCONFIG_FUNCTIONS(CC_FORWARDED_CALL)
#undef CC_FORWARDED_ACCESSOR

// The one variadic function: its list goes on as a va_list.
FcObjectSet* FcObjectSetBuild(const char* first, ...)
{
    va_list va;
    // Starts after the last named parameter, so first is not in the list and is passed separately.
    // For a call with "family", "file" and a null pointer, first is "family" and va yields "file"
    // and then the null that ends the list.
    va_start(va, first);
    FcObjectSet* set = fontconfig().FcObjectSetVaBuild(first, va);
    // The list must be ended in the function that started it, and va may not be read again after
    // the call above used it; hence the result is held in a variable until here.
    va_end(va);
    // The caller owns the set and releases it with FcObjectSetDestroy.
    return set;
}
}
