#pragma once
// One pass of the platform's message pump: window events are turned into the
// live input state and window notifications.  Called after every frame, every
// 4096 branch instructions inside the VM, and inside modal operations.
void Platform_ProcessMessages();
