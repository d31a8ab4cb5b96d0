#pragma once
// Registration of the binary-buffer built-ins ("Buffers..").
void InitBufferFunctions();
