#include "platform/message_pump.h"

// Until the window exists there are no messages to pump.
void Platform_ProcessMessages() {}
