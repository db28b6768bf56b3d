// The geometry grids' scroll bars stay on the screen beside the cells whenever there are more
// rows or columns than the grid shows. GTK would otherwise lay them over the cells and hide them
// until the pointer comes near, so that nothing hints at the rows below.
#pragma once

class wxWindow;

void KeepScrollBarsVisible(wxWindow* scrolled);
