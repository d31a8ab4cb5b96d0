#pragma once
// The high-score table as start-up and shutdown use it: cleared when the
// modules start, loaded from "hiscore.dat" with the built-in families, saved
// at shutdown.
void Highscore_Clear();
void Highscore_Load();
void Highscore_Save();
