#pragma once

// A library the program opens itself, on the first call of one of its
// functions, instead of linking it: opened with a scope of its own, it and
// the libraries it brings along stay out of the scope the dynamic loader
// searches for every symbol of the libraries loaded after it (the GL
// driver's, the network's, the sound's), which then bind faster. The
// program keeps calling the library's functions by their own names: each
// one the program uses is defined with the library's declaration and
// forwards to the library's own.
//
// A list names the functions as X(return type, name, (parameters),
// (arguments)). CC_FORWARDED_LIBRARY(list, accessor, soname, user) defines
// `accessor()`, the table of the library's functions, opened once; a
// library that cannot be opened ends the program, as a missing linked
// library would. CC_FORWARD_FUNCTIONS(list, accessor) defines the functions.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/base/CCSharedLibrary.h"

#define CC_FORWARDED_SLOT(type, name, params, args) type(*name) params = nullptr;
#define CC_FORWARDED_SYMBOL(type, name, params, args) {#name, engine::ccSymbolSlot(&functions.name)},
#define CC_FORWARDED_CALL(type, name, params, args)                                                          \
    type name params                                                                                         \
    {                                                                                                        \
        return CC_FORWARDED_ACCESSOR().name args;                                                            \
    }

#define CC_FORWARDED_LIBRARY(list, accessor, soname, user)                                                   \
    namespace {                                                                                              \
    struct accessor##Functions {                                                                             \
        list(CC_FORWARDED_SLOT)                                                                              \
    };                                                                                                       \
    const accessor##Functions& accessor()                                                                    \
    {                                                                                                        \
        static accessor##Functions functions;                                                                \
        static std::once_flag opened;                                                                        \
        std::call_once(opened, [] {                                                                          \
            const engine::CCLibrarySymbol symbols[] = {list(CC_FORWARDED_SYMBOL)};                           \
            if (!engine::ccLoadSharedLibrary(soname, symbols, sizeof symbols / sizeof symbols[0], user)) {   \
                std::fprintf(stderr, "%s: %s could not be opened\n", user, soname);                          \
                std::abort();                                                                                \
            }                                                                                                \
        });                                                                                                  \
        return functions;                                                                                    \
    }                                                                                                        \
    }
