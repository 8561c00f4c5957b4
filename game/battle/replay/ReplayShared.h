#pragma once

#include <GLES2/gl2.h>

#include "engine/render/ccTypes.h"

// What the battle's replay and its HUD share.

// The effects' blends: a glow that lightens what it covers, and plain alpha.
inline constexpr engine::ccBlendFunc kGlowBlend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
inline constexpr engine::ccBlendFunc kAlphaBlend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

// The pace of the scheduler, and so of the whole battle: 1 is real time.
void setTimeScale(float scale);
