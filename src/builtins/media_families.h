#pragma once
// Registration of the media families of built-in functions, in the fixed
// order that start-up enters them (graphic, action, resource, 3-D, particle,
// sound, physics).  Each enters its built-ins into the function table; each
// lives at the end of its family's file.  The resource family
// (builtins/function_resource.h) enters the sprite_* and background_* forms
// of data format 800 and later.
void InitGraphicFunctions();
void InitActionFunctions();
void InitResourceFunctions();
void Init3DFunctions();
void InitParticleFunctions();
void InitSoundFunctions();
void InitPhysicsFunctions();
