/*
 * Holds the one table of each structure kind, made on first use, and the calls that empty them all
 * or reserve list and map ids for code outside scripts.
 */
#include "foundation/ds_table.h"

#include "foundation/ds_grid.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_priority.h"
#include "foundation/ds_queue.h"
#include "foundation/ds_stack.h"

namespace {

// Each table is made on first use, so that no order of static construction matters.
template <class T>
DsTable<T>& TableOf() {
    static DsTable<T> table;
    return table;
}

}  // namespace

DsTable<CDS_Stack>& DsStacks() { return TableOf<CDS_Stack>(); }
DsTable<CDS_Queue>& DsQueues() { return TableOf<CDS_Queue>(); }
DsTable<CDS_List>& DsLists() { return TableOf<CDS_List>(); }
DsTable<CDS_Map>& DsMaps() { return TableOf<CDS_Map>(); }
DsTable<CDS_Priority>& DsPriorities() { return TableOf<CDS_Priority>(); }
DsTable<CDS_Grid>& DsGrids() { return TableOf<CDS_Grid>(); }

void DsTables_DestroyAll() {
    // Each table deletes its structures and frees its slots, so ids start again from 0 afterwards.
    DsStacks().DestroyAll();
    DsQueues().DestroyAll();
    DsLists().DestroyAll();
    DsMaps().DestroyAll();
    DsPriorities().DestroyAll();
    DsGrids().DestroyAll();
}

// Only reserves the id; its slot stays empty until DsLists().Set fills it.
int32_t DsList_NewId() { return DsLists().NewId(); }

int32_t DsMap_NewId() { return DsMaps().NewId(); }
