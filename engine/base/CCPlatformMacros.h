/*
 * Macros that free, release or retain through a pointer and then, for some of them, clear it, plus
 * helpers for leaving a loop, silencing unused parameters and logging failed expectations. The
 * pointer macros name their argument more than once, so pass a plain variable or field, not a call
 * or an expression with side effects. Those that clear also need something assignable. The
 * do/while (0) wrapper makes a macro and its semicolon one statement, which keeps it usable
 * between an if and its else.
 */
#ifndef ENGINE_BASE_CCPLATFORMMACROS_H
#define ENGINE_BASE_CCPLATFORMMACROS_H

#include "engine/base/CCCommon.h"

// Small helpers shared by all engine code. Each expands to a single statement.

#define CC_SAFE_DELETE(p)                                                                                    \
    do {                                                                                                     \
        delete (p);                                                                                          \
        (p) = nullptr;                                                                                       \
    } while (0)
// For memory from new[] only; single objects go through CC_SAFE_DELETE. Null needs no test in
// either, because deleting a null pointer does nothing.
#define CC_SAFE_DELETE_ARRAY(p)                                                                              \
    do {                                                                                                     \
        delete[](p);                                                                                         \
        (p) = nullptr;                                                                                       \
    } while (0)
// For memory from the malloc family. No destructor runs, so objects made with new do not belong
// here.
#define CC_SAFE_FREE(p)                                                                                      \
    do {                                                                                                     \
        if (p) {                                                                                             \
            std::free(p);                                                                                    \
            (p) = nullptr;                                                                                   \
        }                                                                                                    \
    } while (0)
// Gives up one reference but leaves the pointer as it was. If that was the last reference, the
// pointer now dangles, so use this where the variable is about to be overwritten or to go out of
// scope.
#define CC_SAFE_RELEASE(p)                                                                                   \
    do {                                                                                                     \
        if (p) {                                                                                             \
            (p)->release();                                                                                  \
        }                                                                                                    \
    } while (0)
// As CC_SAFE_RELEASE, for a pointer that lives on: a second use finds null and does nothing. The
// pointer is cleared only after release() returns, so a destructor started by that release still
// sees the old value in it.
#define CC_SAFE_RELEASE_NULL(p)                                                                              \
    do {                                                                                                     \
        if (p) {                                                                                             \
            (p)->release();                                                                                  \
            (p) = nullptr;                                                                                   \
        }                                                                                                    \
    } while (0)
// When a field is replaced, retain the new object before releasing the old one. If both are the
// same object with a count of 1, retaining first goes 1, 2, 1, while releasing first would reach 0
// and destroy it.
#define CC_SAFE_RETAIN(p)                                                                                    \
    do {                                                                                                     \
        if (p) {                                                                                             \
            (p)->retain();                                                                                   \
        }                                                                                                    \
    } while (0)
// Has no do/while wrapper because the break would then leave only the wrapper, not the caller's
// loop. It works in a switch too, where it leaves the switch.
#define CC_BREAK_IF(cond)                                                                                    \
    if (cond)                                                                                                \
    break
#define CC_UNUSED_PARAM(x) (void)(x)

// A broken expectation is logged and execution goes on: callers still check
// their inputs and return their failure value afterwards.
#define CCAssert(cond, msg)                                                                                  \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ::engine::CCConsoleLog("Assert failed: %s (%s:%d)", (msg), __FILE__, __LINE__);                  \
        }                                                                                                    \
    } while (0)

#endif
