#pragma once
// The rules of smelting a family crest that the crest panels show and the
// development server keeps alike: what a material crest gives, the success
// rate of a normal smelt and the price of a smelt.

// What one material crest of `level` and `experience` gives a smelt.
int getFamilyMarkMaterialExp(int level, int experience);
// The success rate in per cent of a normal smelt from `level` to `newLevel`.
float getFamilyMarkSmeltRate(int level, int newLevel);
// The price of a smelt reaching `newLevel`: coins for a normal one, gold for
// a high one.
int familyMarkSmeltCoins(int newLevel);
int familyMarkSmeltGold(int newLevel);
