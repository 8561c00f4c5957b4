#pragma once

// Installs the game's navigation at start: the flow's own scene factories
// (title, restart) and every feature's registration function (its scene
// factories and the links it offers the others).
void installGameNavigation();
