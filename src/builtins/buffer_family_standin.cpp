// Stand-in: the buffer built-ins are not entered yet.
#include "builtins/buffer_family_standin.h"

void InitBufferFunctions() {}
