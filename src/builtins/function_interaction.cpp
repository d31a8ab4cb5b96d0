#include "builtins/function_interaction.h"

#include "builtins/function_highscore.h"
#include "builtins/function_input.h"

void InitInteractionFunctions() {
    // The messages, questions, input boxes, file dialogs and message settings
    // are entered here, before the input rows, once they are built.
    MathFamily_Add(Input_KeyboardMouseFunctions());
    MathFamily_Add(Input_JoystickFunctions());
    // The splash screens follow here once built.
    MathFamily_Add(Highscore_Functions());
}
