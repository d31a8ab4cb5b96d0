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

// Conveniences for the system's own code (purchase events, platform
// services) that fill structures the way scripts would: through the
// ds_map_add / ds_list_add built-ins, so that ids are checked alike.
int32_t Ds_MapCreate();
void Ds_MapAddReal(int32_t map, const char* key, int32_t value);
void Ds_MapAddString(int32_t map, const char* key, const char* value);
int32_t Ds_ListCreate();
void Ds_ListAddReal(int32_t list, int32_t value);
void Ds_ListAddString(int32_t list, const char* value);
