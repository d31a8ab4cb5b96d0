#pragma once
// The virtual-key built-ins of the platform-service family: virtual_key_add,
// virtual_key_delete, virtual_key_show and virtual_key_hide over the virtual
// buttons of the input layer.  A handle is the record's index + 1, so 0
// never names a key.
#include <span>

#include "builtins/function_math.h"

std::span<const MathFamilyEntry> VirtualKey_Functions();
