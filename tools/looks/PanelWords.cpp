#include "tools/looks/PanelWords.h"

#include <algorithm>

#include "game/ui/panels/PanelNodes.h"

using namespace engine;

std::vector<std::string> latinWordsOf(const std::string& text, const std::set<std::string>& allowed)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        // An address ("www.….example", "…://…", "…@…") is not a word.
        const size_t tokenEnd = text.find_first_of(" \t\n", i);
        const std::string token =
            text.substr(i, tokenEnd == std::string::npos ? std::string::npos : tokenEnd - i);
        if (token.find("www.") != std::string::npos || token.find("://") != std::string::npos ||
            token.find('@') != std::string::npos) {
            i = tokenEnd == std::string::npos ? text.size() : tokenEnd;
            continue;
        }
        if (!letter(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() &&
            (letter(text[end]) || (text[end] == '/' && end + 1 < text.size() && letter(text[end + 1]))))
            ++end;
        const std::string word = text.substr(i, end - i);
        size_t letters = 0;
        for (char c : word)
            letters += letter(c) ? 1 : 0;
        // Letters run into digits make a code ("VM20001"), not a word.
        const bool code = end < text.size() && text[end] >= '0' && text[end] <= '9';
        if (letters >= 2 && !code && !allowed.count(word) &&
            std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        i = end;
    }
    return words;
}

bool showsChinese(const std::string& text)
{
    // A CJK ideograph (U+4E00 to U+9FFF) is three bytes in UTF-8, the first
    // E4 to E9.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xE4 && c <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
            return true;
    }
    return false;
}

std::vector<PanelFault> checkAlertText(const std::string& text, const std::set<std::string>& allowed)
{
    std::vector<PanelFault> faults;
    if (panelcheck::blank(text.c_str())) {
        faults.push_back({"blank alert", "alert", "the message box shows no text"});
        return faults;
    }
    std::string words;
    for (const std::string& word : latinWordsOf(text, allowed))
        words += (words.empty() ? "" : ", ") + word;
    if (!words.empty())
        faults.push_back({"alert in English", "alert", "\"" + text + "\": " + words});
    return faults;
}

bool isSuccessColour(const ccColor3B& colour)
{
    return colour.g >= 160 && colour.g >= colour.r + 80 && colour.g >= colour.b + 80;
}
