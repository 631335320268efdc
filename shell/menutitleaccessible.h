#pragma once

// Makes assistive technology read the menus of a menu bar by their words alone: a caption
// padded with spaces, such as " File ", is read as "File". Everything else a screen reader learns
// about a menu (its place, its state, the action that opens it, its items) stays as Qt gives it.
// Installed once for the whole program.
void installMenuTitleNames();
