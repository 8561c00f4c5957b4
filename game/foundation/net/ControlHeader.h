#pragma once

// The header a post to the development server's control endpoints carries
// its token in: the server checks it, the roads' control client and the
// tests send it.
constexpr const char* kControlTokenHeader = "X-Control-Token";
