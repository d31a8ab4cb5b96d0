#pragma once
// A small world for tests of the script engine: real instances, made and
// found here without rooms or an object table.  The first instance added
// installs this world's answers into the engine's lookups
// (InstanceLookup_Install); ClearTestInstances frees every instance and
// puts the world's own answers back.
#include <cstdint>

class CInstance;

namespace qmtest {

// An instance of object `objectIndex` (0 to 99999) with the id; it joins the
// end of the room's active list and of the object's list, and the object
// exists from then on.
CInstance* AddTestInstance(int32_t id, int32_t objectIndex);
void MarkTestInstanceDeleted(CInstance* instance, bool deleted);
// Frees every test instance and restores the world's lookups.
void ClearTestInstances();

}  // namespace qmtest
