#include "foundation/ds_table.h"

#include "foundation/ds_grid.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_priority.h"
#include "foundation/ds_queue.h"
#include "foundation/ds_stack.h"

// Each table is made on first use, so that no order of static construction matters.
DsTable<CDS_Stack>& DsStacks() {
    static DsTable<CDS_Stack> table;
    return table;
}

DsTable<CDS_Queue>& DsQueues() {
    static DsTable<CDS_Queue> table;
    return table;
}

DsTable<CDS_List>& DsLists() {
    static DsTable<CDS_List> table;
    return table;
}

DsTable<CDS_Map>& DsMaps() {
    static DsTable<CDS_Map> table;
    return table;
}

DsTable<CDS_Priority>& DsPriorities() {
    static DsTable<CDS_Priority> table;
    return table;
}

DsTable<CDS_Grid>& DsGrids() {
    static DsTable<CDS_Grid> table;
    return table;
}

void DsTables_DestroyAll() {
    DsStacks().DestroyAll();
    DsQueues().DestroyAll();
    DsLists().DestroyAll();
    DsMaps().DestroyAll();
    DsPriorities().DestroyAll();
    DsGrids().DestroyAll();
}

int32_t DsList_NewId() { return DsLists().NewId(); }

int32_t DsMap_NewId() { return DsMaps().NewId(); }
