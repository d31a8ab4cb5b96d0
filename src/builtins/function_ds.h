#pragma once
// The "DS.." family of built-ins: the ds_* functions over the tables of
// stacks, queues, lists, maps, priority queues and grids.  InitDSFunctions
// (general_families.h) enters them.
#include <cstdint>

#include "builtins/general_families.h"
#include "script/script_value.h"

class CInstance;

// ds_list_create() / ds_map_create(): a new empty structure in its table;
// the result is its id.  Callable from the system's own code as well.
void F_DsListCreate(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_DsMapCreate(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
