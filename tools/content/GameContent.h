#ifndef TOOLS_CONTENT_GAMECONTENT_H
#define TOOLS_CONTENT_GAMECONTENT_H

// The game's resource tree, written from the descriptions kept in the
// repository's content/ folder (content/README.md describes them):
//
//   art/*.svg           picture templates      (used by the pictures below)
//   images/*.json       placeholder pictures   -> the names they give
//   sheets/*.json       sprite sheets          -> <name>.plist and <name>.png
//   hierarchies/*.json  hierarchical sprites   -> <name>.sprites, .hanims, .png
//   sounds/*.json       placeholder tones      -> the names they give
//   tables/**.json      data tables, as is     -> json/<same path>
//   layouts/<feature>/**.json  layout files    -> ccb<suffix>/<same path>.ccbi
//   scripts/**.lua      scripts, as is         -> <same path>
//
// The bitmap fonts the layouts name ("fonts/label_<size>.fnt") are drawn
// too, with their pages, from every character of the layouts' and the
// string table's texts (tools/content/BitmapFonts.h).
//
// Pictures are drawn from the templates (tools/content/Art.h) or, without
// one, as a plain rectangle; sounds come from the fixture writers,
// layout files from the layout writer, so nothing binary is kept in the
// repository.

#include <string>
#include <vector>

namespace content {

// The language suffixes whose layout folders are written ("ccb_sc").
std::vector<std::string> layoutLanguageSuffixes();

// Writes every file the descriptions under `contentDir` name into `outDir`
// and removes the files an earlier run wrote there that no description
// names any more (the list of what was written is kept in
// outDir/.content-files). On a fault in a description nothing is written or
// removed and `error` names the description and the place in it. `written`
// receives the relative paths written, in order.
bool writeGameContent(const std::string& contentDir, const std::string& outDir, std::string* error,
    std::vector<std::string>* written = nullptr);

}  // namespace content

#endif
