#pragma once
// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a new temporary file beside it, which is flushed to the disk
// and then renamed over the target in one step.  Readers see the old file or
// the new one, never a mixture, and a full disk or a killed process leaves
// the old file as it was.
#include <cstdint>
#include <string>

// Writes `size` bytes to `path`, replacing what is there.  False, with the
// reason in *why (when given), when anything fails; the temporary file is
// then removed and the old file is untouched.
bool Platform_ReplaceFile(const char* path, const void* data, int64_t size, std::string* why);
