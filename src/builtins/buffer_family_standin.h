#pragma once
// Registration of the binary-buffer built-ins ("Buffers.."); the script
// engine's buffer module takes it over.
void InitBufferFunctions();
