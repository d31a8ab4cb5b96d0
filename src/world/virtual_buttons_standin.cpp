// Stand-in for the virtual buttons (on-screen rectangles that act as keys or
// mouse buttons): no button exists yet, so the fold adds nothing and nothing
// is drawn.  The virtual-button module replaces this file.
#include "world/input_recording.h"

void IO_CreateVirtualButtons() {}
void IO_FreeVirtualButtons() {}
void IO_ClearPointerRecords() {}
void IO_FoldVirtualButtons() {}
void IO_DrawVirtualButtons() {}
