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

#include "tools/content/EffectMotion.h"
#include "tools/fixtures/Hierarchies.h"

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

// A hierarchical sprite's frames and animations and, for one shown in
// places, its copies' motion ("frameRate", "frames", "animations",
// "places", "drift", "fade").
struct HierarchyTiming {
    int frameRate = 0, frames = 0;
    std::vector<fixtures::HierarchyAnimationRange> animations;
    EffectMotion motion;  // no places: one still picture
};

// A row of the hierarchy descriptions (content/hierarchies), as the writer
// above reads and checks it: its name, its template and that template's
// "kind" and "colour" (empty when not given), its picture's size and its
// timing.
struct HierarchyRow {
    std::string name, art, kind, colour;
    int width = 0, height = 0;
    HierarchyTiming timing;
};
// Every row of the descriptions under `contentDir`; false, with `error`
// naming the fault and its place, on a fault the writer would refuse.
bool readHierarchyRows(const std::string& contentDir, std::vector<HierarchyRow>* rows, std::string* error);

}  // namespace content

#endif
