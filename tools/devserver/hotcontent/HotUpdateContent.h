#pragma once

#include <string>
#include <vector>

namespace hotcontent {

// The development server's hot-update files, made from the game's content:
// every table the game reads from its download folder (the table fixtures'
// rows, replaced by the content's own table of the same name where
// content/tables has one), each building's level table that
// content/tables/city0.json names (the headquarters' one with the message
// of each level), the campaign's levels (data, dialogue, pictures and the
// portraits they name), every battle background, samurai portrait and
// troop or effect sheet the content's tables name and nothing else makes
// (drawn from the content's art templates: tools/devserver/hotcontent/
// BattleArt.h), and the advertisement picture the hot update shows.
//
// Written into `hotDir` (the folder the server lists and serves), and every
// second file in path order also into `seedDir` (the copy of the download
// folder the game ships, so a first run both seeds and downloads). Files an
// earlier run wrote there that are no longer made are removed. False, with
// the reason in `error`, when the content cannot be read or a file cannot
// be written. `written` receives the paths made, relative to `hotDir`.
bool writeHotUpdateContent(const std::string& contentDir, const std::string& hotDir,
    const std::string& seedDir, std::string* error, std::vector<std::string>* written = nullptr);

}  // namespace hotcontent
