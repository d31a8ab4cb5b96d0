#pragma once
// Stand-in for the built-in variables argument and argument0 .. argument15
// until the module of the global built-in variables exists:
// scripts cannot read their arguments without them.  Registers them only
// when no variable of those names is registered yet, so the real module,
// once it registers its own at start-up, makes this a no-op; it replaces
// this file then.
void ScriptArgumentsStandIn_Register();
