// SDL, opened at the first call of one of its functions (see
// CCForwardedLibrary.h): SDL and the sound, X11 and Wayland libraries it
// brings along stay out of the scope the GL driver that the window's context
// loads (a software rasterizer and its code generator: tens of thousands of
// symbols) binds in. Every SDL function the program and its tests call is
// forwarded here.
#include <SDL.h>

#include "engine/base/CCForwardedLibrary.h"

// return type, name, parameters, arguments
#define VM_SDL_FUNCTIONS(X)                                                                                  \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                       \
    X(void, SDL_QuitSubSystem, (Uint32 flags), (flags))                                                      \
    X(Uint32, SDL_WasInit, (Uint32 flags), (flags))                                                          \
    X(const char*, SDL_GetError, (void), ())                                                                 \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                           \
    X(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),   \
        (name, value, priority))                                                                             \
    X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                                    \
    X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),          \
        (title, x, y, w, h, flags))                                                                          \
    X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                              \
    X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))                        \
    X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))                          \
    X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))                                           \
    X(void, SDL_HideWindow, (SDL_Window * window), (window))                                                 \
    X(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))                                 \
    X(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))                                  \
    X(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))                                        \
    X(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))              \
    X(int, SDL_GL_SetSwapInterval, (int interval), (interval))                                               \
    X(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))                                              \
    X(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))                   \
    X(int, SDL_PollEvent, (SDL_Event * event), (event))                                                      \
    X(int, SDL_PushEvent, (SDL_Event * event), (event))                                                      \
    X(void, SDL_FlushEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))                           \
    X(void, SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))                 \
    X(void, SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))                 \
    X(void, SDL_StartTextInput, (void), ())                                                                  \
    X(void, SDL_StopTextInput, (void), ())                                                                   \
    X(const char*, SDL_GetKeyName, (SDL_Keycode key), (key))                                                 \
    X(int, SDL_ShowMessageBox, (const SDL_MessageBoxData* data, int* button), (data, button))                \
    X(Uint64, SDL_GetPerformanceCounter, (void), ())                                                         \
    X(Uint64, SDL_GetPerformanceFrequency, (void), ())                                                       \
    X(void, SDL_Delay, (Uint32 ms), (ms))                                                                    \
    X(char*, SDL_GetPrefPath, (const char* org, const char* app), (org, app))                                \
    X(SDL_Locale*, SDL_GetPreferredLocales, (void), ())                                                      \
    X(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))                        \
    X(void, SDL_free, (void* mem), (mem))                                                                    \
    X(void*, SDL_memset, (void* dst, int c, size_t len), (dst, c, len))

// Ties the list to the SDL 2 library file and names the accessor sdl. Some rows are there for
// reasons that callers do not show: SDL_memset is what the header's SDL_zero macros expand to, and
// SDL_free must come from the same library as the memory it releases, such as the path from
// SDL_GetPrefPath. The types in the rows come from SDL.h, so the header and the opened library
// have to agree on structures like SDL_Event, which callers allocate and SDL fills.
CC_FORWARDED_LIBRARY(VM_SDL_FUNCTIONS, sdl, "libSDL2-2.0.so.0", "the window")

extern "C" {
// The accessor name must match the one given above. It is defined just around the expansion and
// removed afterwards, so that the name is free for another list; the macro is read when
// VM_SDL_FUNCTIONS is expanded, not when the list is written down.
#define CC_FORWARDED_ACCESSOR sdl
VM_SDL_FUNCTIONS(CC_FORWARDED_CALL)
#undef CC_FORWARDED_ACCESSOR
}
