#pragma once
// What the panel checks ask of a panel's words: the Latin words a Chinese
// panel shows, whether a text is Chinese, an alert's message, and the
// success colour a refusal must not be drawn in.

#include <set>
#include <string>
#include <vector>

#include "engine/render/ccTypes.h"
#include "tools/looks/PanelFault.h"

// The Latin words of a text a Chinese panel may not show: runs of Latin
// letters (with a "/" between letters, as in "N/A") of two letters or more
// that `allowed` lacks, each once.
std::vector<std::string> latinWordsOf(const std::string& text, const std::set<std::string>& allowed);
// Whether a text holds a Chinese character.
bool showsChinese(const std::string& text);
// The faults of an alert's message: "blank alert" when it has no text,
// "alert in English" when it holds a Latin word `allowed` lacks (the game
// speaks Chinese). Empty when the message is sound.
std::vector<PanelFault> checkAlertText(const std::string& text, const std::set<std::string>& allowed);
// Whether a colour is the success colour (a strong green).
bool isSuccessColour(const engine::ccColor3B& colour);
