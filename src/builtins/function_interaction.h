#pragma once
// The "Interaction.." family of built-ins: messages, questions and input
// boxes, splash screens, high scores, and the keyboard, mouse and joystick
// queries (function_input.h).  InitInteractionFunctions (general_families.h)
// enters them all.
#include "builtins/general_families.h"
