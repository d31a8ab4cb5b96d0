#pragma once
// Registration of the media families of built-in functions, in the fixed
// order that start-up enters them (graphic, action, resource, 3-D, particle,
// sound, physics).  Each enters its built-ins into the function table.
//
// These are stand-ins: the families are not built yet, so each enters
// nothing.  The issue that builds a family replaces its body.  The resource
// family will choose its sprite_* and background_* forms by
// Wad_DataFormatVersion() (resources/game_file.h): below 800 the older forms.
void InitGraphicFunctions();
void InitActionFunctions();
void InitResourceFunctions();
void Init3DFunctions();
void InitParticleFunctions();
void InitSoundFunctions();
void InitPhysicsFunctions();
