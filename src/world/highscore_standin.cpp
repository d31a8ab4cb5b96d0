// Stand-in for the high-score table: nothing is kept, read or written.  The
// high-score module replaces this file and keeps highscore.h.
#include "world/highscore.h"

void Highscore_Clear() {}
void Highscore_Load() {}
void Highscore_Save() {}
