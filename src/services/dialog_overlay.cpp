#include "services/dialog_overlay.h"

bool DialogOverlay_Available() { return false; }
bool DialogOverlay_OpenAsync(const DialogView&) { return false; }
void DialogOverlay_CloseAsync() {}
bool DialogOverlay_RunModal(const DialogView&, DialogAnswer*) { return false; }
void DialogOverlay_Draw() {}
