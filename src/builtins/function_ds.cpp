// The "DS.." family: the ds_* built-ins over the six tables of data
// structures (stacks, queues, lists, maps, priority queues and grids).
//
// Every handler but the creators and ds_set_precision takes the structure's
// id first (nearest, halves to even) and checks it against its kind's table
// on every call: a stale or foreign id reports "Data structure with index
// does not exist." and changes nothing.  Values go into a structure as
// copies and come out as copies; a value that JSON decoding marked as a
// nested map or list id comes out as the plain real id, so that scripts can
// hand it to ds_map_* and ds_list_* again.
#include "builtins/function_ds.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>

#include "builtins/function_math.h"
#include "foundation/ds_grid.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_priority.h"
#include "foundation/ds_queue.h"
#include "foundation/ds_stack.h"
#include "foundation/ds_table.h"
#include "foundation/ds_value.h"
#include "foundation/memory_manager.h"
#include "script/error_report.h"

namespace {

// The kind bits a script may see; the bits above carry the nested-structure marks.
constexpr uint32_t kScriptKindMask = 0x00FFFFFFu;

// Declares a handler with the built-in signature. The self and other instances are unnamed because
// no ds_* handler uses them.
#define DS_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] ScriptValue* args)

// Reads ids, positions and indices, rounded to the nearest.
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// Reads an unrounded double, as used by ds_set_precision, sorting flags, grid sizes and disk
// areas.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }

// The argument as a whole value; real 0 past the arguments given.
const ScriptValue* Value(int32_t argc, const ScriptValue* args, int32_t i) {
    // Arguments past the count point at one shared static real 0. For example, ds_stack_push(s)
    // with no value pushes a 0. The structures store copies, so the shared zero is never changed.
    static const ScriptValue kZero = ScriptValue_Zero();
    return i < argc ? &args[i] : &kZero;
}

// One fixed message for every kind. The false second argument is the same as in the other reports
// of the family.
void ReportMissing() { Error_Show_Action("Data structure with index does not exist.", false); }

// The structure named by argument i, or null after the report.
template <class T>
T* Find(DsTable<T>& table, int32_t argc, const ScriptValue* args, int32_t i = 0) {
    // The id is rounded and looked up in the given kind's table. A destroyed or never-made id
    // gives null and one report.
    T* structure = table.Find(Int(argc, args, i));
    if (structure == nullptr) ReportMissing();
    return structure;
}

// Strips the nested-structure marks from a value handed to a script.
void MaskKind(ScriptValue* value) {
    // Keeps only the low 24 bits of the kind. A value marked as a nested map or list therefore
    // reads as its plain kind.
    value->kind = static_cast<int32_t>(static_cast<uint32_t>(value->kind) & kScriptKindMask);
    if (value->kind != VALUE_STRING) value->str = nullptr;  // a marked real never owns text
}

// A cell copied out to the script, or real 0 when there is none.
void Out(const ScriptValue* cell, ScriptValue* result) {
    // No cell, for instance a pop from an empty stack or a missing list index, yields real 0.
    if (cell == nullptr) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    // Copies the cell into the result, then strips the marks so the script sees a plain value.
    DsValue::ToScriptValue(cell, result);
    MaskKind(result);
}

// Returns void, so F_DsGridCreate can use it in a return statement.
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// The string form, or "" when it would pass kMaxStringLength (reported).
template <class T>
void WriteOut(const T* structure, ScriptValue* result) {
    // The text stays null if WriteToString produces none.
    char* text = nullptr;
    structure->WriteToString(&text);
    // Text of exactly kMaxStringLength characters is kept; one more is freed and reported.
    if (text != nullptr && strlen(text) > kMaxStringLength) {
        MEM_FREE(text);
        text = nullptr;
        Error_Show_Action(kStringResultTooLong, false);
    }
    // The result takes the text it is handed, so it is not freed here.
    ScriptValue_TakeString(result, text);
}

// A reader handed a real has no text to read: the structure stays as it is.
template <class T>
void ReadIn(T* structure, int32_t argc, const ScriptValue* args) {
    // Only argument 1 is read, and only when it is a string.
    if (MathArg_IsString(argc, args, 1)) structure->ReadFromString(ScriptValue_Text(&args[1]));
}

// ---- the handlers every kind has ---------------------------------------------------

// Creation, destruction, clearing, copying, size, emptiness, write and read
// are alike for the kinds; these make them from the table and the class.
template <class T, DsTable<T>& (*Table)()>
struct Common {
    // Each kind's Create adds a new empty structure to its table and returns the id the table
    // gives it, as a real.
    static DS_HANDLER(Create) { SetReal(result, Table().Add(new T())); }
    static DS_HANDLER(Destroy) {
        // Goes straight to the table's Destroy rather than Find, so a missing id is reported
        // exactly once.
        if (!Table().Destroy(Int(argc, args, 0))) ReportMissing();
    }
    static DS_HANDLER(Clear) {
        if (T* s = Find(Table(), argc, args)) s->Clear();
    }
    static DS_HANDLER(Copy) {
        // The target is checked first. When it is missing, the source is never looked up, so only
        // one report is shown.
        T* target = Find(Table(), argc, args, 0);
        if (target == nullptr) return;
        T* source = Find(Table(), argc, args, 1);
        // Copying a structure onto itself is skipped, so Assign never gets its own target.
        if (source != nullptr && source != target) target->Assign(source);
    }
    static DS_HANDLER(Size) {
        // The size is returned as a real.
        if (T* s = Find(Table(), argc, args)) SetReal(result, s->Size());
    }
    static DS_HANDLER(Empty) {
        // Returns 1 or 0 as a real.
        if (T* s = Find(Table(), argc, args)) SetReal(result, s->Empty() ? 1.0 : 0.0);
    }
    static DS_HANDLER(Write) {
        if (T* s = Find(Table(), argc, args)) WriteOut(s, result);
    }
    static DS_HANDLER(Read) {
        if (T* s = Find(Table(), argc, args)) ReadIn(s, argc, args);
    }
};

using Stacks = Common<CDS_Stack, DsStacks>;
using Queues = Common<CDS_Queue, DsQueues>;
using Lists = Common<CDS_List, DsLists>;
using Maps = Common<CDS_Map, DsMaps>;
using Priorities = Common<CDS_Priority, DsPriorities>;

// The argument is handed on unrounded and unnarrowed. No id is read.
DS_HANDLER(F_DsSetPrecision) { DS_SetPrecision(Real(argc, args, 0)); }

// ---- stacks and queues -------------------------------------------------------------

DS_HANDLER(F_DsStackPush) {
    // Stores a copy of argument 1, or real 0 when it is missing.
    if (CDS_Stack* s = Find(DsStacks(), argc, args)) s->Push(Value(argc, args, 1));
}
DS_HANDLER(F_DsStackPop) {
    // Pop hands back a cell pointer that Out copies. An empty stack gives 0.
    if (CDS_Stack* s = Find(DsStacks(), argc, args)) Out(s->Pop(), result);
}
DS_HANDLER(F_DsStackTop) {
    if (CDS_Stack* s = Find(DsStacks(), argc, args)) Out(s->Top(), result);
}

DS_HANDLER(F_DsQueueEnqueue) {
    if (CDS_Queue* q = Find(DsQueues(), argc, args)) q->Enqueue(Value(argc, args, 1));
}
DS_HANDLER(F_DsQueueDequeue) {
    // Dequeue follows the same pattern. An empty queue gives 0.
    if (CDS_Queue* q = Find(DsQueues(), argc, args)) Out(q->Dequeue(), result);
}
DS_HANDLER(F_DsQueueHead) {
    if (CDS_Queue* q = Find(DsQueues(), argc, args)) Out(q->Head(), result);
}
DS_HANDLER(F_DsQueueTail) {
    if (CDS_Queue* q = Find(DsQueues(), argc, args)) Out(q->Tail(), result);
}

// ---- lists -------------------------------------------------------------------------

DS_HANDLER(F_DsListAdd) {
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Add(Value(argc, args, 1));
}
DS_HANDLER(F_DsListInsert) {
    // The position is rounded, e.g. 1.5 gives 2. The value comes from argument 2.
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Insert(Int(argc, args, 1), Value(argc, args, 2));
}
DS_HANDLER(F_DsListReplace) {
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Replace(Int(argc, args, 1), Value(argc, args, 2));
}
DS_HANDLER(F_DsListDelete) {
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Delete(Int(argc, args, 1));
}
DS_HANDLER(F_DsListFindIndex) {
    // Whatever Find returns is given to the script as a real.
    if (CDS_List* l = Find(DsLists(), argc, args)) SetReal(result, l->Find(Value(argc, args, 1)));
}
DS_HANDLER(F_DsListFindValue) {
    // An index without a value yields 0 through Out.
    if (CDS_List* l = Find(DsLists(), argc, args)) Out(l->GetValue(Int(argc, args, 1)), result);
}
DS_HANDLER(F_DsListSort) {
    // The flag is true from 0.5 on, read as a double without the float narrowing that the draw
    // built-ins use.
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Sort(Real(argc, args, 1) >= 0.5);
}
DS_HANDLER(F_DsListShuffle) {
    if (CDS_List* l = Find(DsLists(), argc, args)) l->Shuffle();
}

// ---- maps --------------------------------------------------------------------------

DS_HANDLER(F_DsMapAdd) {
    // Key is argument 1 and value is argument 2. The class's answer comes back as a real.
    if (CDS_Map* m = Find(DsMaps(), argc, args)) SetReal(result, m->Add(Value(argc, args, 1), Value(argc, args, 2)));
}
DS_HANDLER(F_DsMapReplace) {
    if (CDS_Map* m = Find(DsMaps(), argc, args)) {
        SetReal(result, m->Replace(Value(argc, args, 1), Value(argc, args, 2)));
    }
}
DS_HANDLER(F_DsMapDelete) {
    // Nothing is reported for a missing key; that case is left to the class.
    if (CDS_Map* m = Find(DsMaps(), argc, args)) m->Delete(Value(argc, args, 1));
}
DS_HANDLER(F_DsMapExists) {
    // The class's answer is returned as a real.
    if (CDS_Map* m = Find(DsMaps(), argc, args)) SetReal(result, m->Exists(Value(argc, args, 1)));
}
DS_HANDLER(F_DsMapFindValue) {
    if (CDS_Map* m = Find(DsMaps(), argc, args)) Out(m->Find(Value(argc, args, 1)), result);
}

// A neighbouring or end key copied out, or real 0 when there is none.
void KeyOut(const DsMapPair* pair, ScriptValue* result) {
    if (pair == nullptr) {
        ScriptValue_SetReal(result, 0.0);
        return;
    }
    DsValue::KeyToScriptValue(pair, result);
    MaskKind(result);
}
DS_HANDLER(F_DsMapFindPrevious) {
    // Argument 1 is the key whose neighbour is wanted.
    if (CDS_Map* m = Find(DsMaps(), argc, args)) KeyOut(m->FindPrevious(Value(argc, args, 1)), result);
}
DS_HANDLER(F_DsMapFindNext) {
    if (CDS_Map* m = Find(DsMaps(), argc, args)) KeyOut(m->FindNext(Value(argc, args, 1)), result);
}
DS_HANDLER(F_DsMapFindFirst) {
    if (CDS_Map* m = Find(DsMaps(), argc, args)) KeyOut(m->FindFirst(), result);
}
DS_HANDLER(F_DsMapFindLast) {
    if (CDS_Map* m = Find(DsMaps(), argc, args)) KeyOut(m->FindLast(), result);
}

// ---- priority queues ----------------------------------------------------------------

DS_HANDLER(F_DsPriorityAdd) {
    // The value is argument 1 and the priority is argument 2.
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) p->Add(Value(argc, args, 1), Value(argc, args, 2));
}
DS_HANDLER(F_DsPriorityChangePriority) {
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) {
        // Takes the same order as add: value, then the new priority.
        p->ChangePriority(Value(argc, args, 1), Value(argc, args, 2));
    }
}
DS_HANDLER(F_DsPriorityFindPriority) {
    // The value is argument 1. A value the queue lacks yields 0.
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) Out(p->FindPriority(Value(argc, args, 1)), result);
}
DS_HANDLER(F_DsPriorityDeleteValue) {
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) p->DeleteValue(Value(argc, args, 1));
}
DS_HANDLER(F_DsPriorityDeleteMin) {
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) {
        // DeleteMin writes straight into the result, so the marks are stripped afterwards rather
        // than through Out.
        p->DeleteMin(result);
        MaskKind(result);
    }
}
DS_HANDLER(F_DsPriorityDeleteMax) {
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) {
        p->DeleteMax(result);
        MaskKind(result);
    }
}
DS_HANDLER(F_DsPriorityFindMin) {
    // Only copies out; the queue is unchanged.
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) Out(p->FindMin(), result);
}
DS_HANDLER(F_DsPriorityFindMax) {
    if (CDS_Priority* p = Find(DsPriorities(), argc, args)) Out(p->FindMax(), result);
}

// ---- grids -------------------------------------------------------------------------

CDS_Grid* Grid(int32_t argc, const ScriptValue* args, int32_t i = 0) { return Find(DsGrids(), argc, args, i); }

// Reads four rounded arguments from first on. For example, first = 1 reads arguments 1 to 4.
DsGridRect Rect(int32_t argc, const ScriptValue* args, int32_t first) {
    return {Int(argc, args, first), Int(argc, args, first + 1), Int(argc, args, first + 2),
            Int(argc, args, first + 3)};
}

// Three unrounded reals, so a disk can have a fractional size or position.
DsGridDisk Disk(int32_t argc, const ScriptValue* args, int32_t first) {
    return {Real(argc, args, first), Real(argc, args, first + 1), Real(argc, args, first + 2)};
}

// A size from a script that no grid can have (negative, not a number, or
// more than kDsGridMaxCells cells) is refused with a message instead of tried.
bool GridSizeAllowed(const char* name, int32_t argc, const ScriptValue* args, int32_t first) {
    // Checks the unrounded reals. For example, 2.4 passes the check and is then created as 2 cells
    // by Int.
    double width = Real(argc, args, first), height = Real(argc, args, first + 1);
    if (DsGrid_SizeAllowed(width, height)) return true;
    // snprintf cuts a longer message to fit the 200 bytes.
    char message[200];
    snprintf(message, sizeof message, "%s: a grid cannot be %g x %g cells (at most %lld cells, no side below 0).",
             name, width, height, static_cast<long long>(kDsGridMaxCells));
    Error_Show_Action(message, false);
    return false;
}

DS_HANDLER(F_DsGridCreate) {
    // Returning SetReal's void value gives the script -1 and creates nothing.
    if (!GridSizeAllowed("ds_grid_create", argc, args, 0)) return SetReal(result, -1);
    // The width and height are rounded to the nearest before the grid is built.
    SetReal(result, DsGrids().Add(new CDS_Grid(Int(argc, args, 0), Int(argc, args, 1))));
}
DS_HANDLER(F_DsGridDestroy) {
    if (!DsGrids().Destroy(Int(argc, args, 0))) ReportMissing();
}
DS_HANDLER(F_DsGridResize) {
    // The grid is found first. When it is missing, the size is not checked and only the
    // missing-structure report is shown.
    CDS_Grid* g = Grid(argc, args);
    if (g != nullptr && GridSizeAllowed("ds_grid_resize", argc, args, 1))
        g->Resize(Int(argc, args, 1), Int(argc, args, 2));
}
DS_HANDLER(F_DsGridCopy) {
    CDS_Grid* target = Grid(argc, args, 0);
    if (target == nullptr) return;
    CDS_Grid* source = Grid(argc, args, 1);
    // As in Common::Copy, a missing target skips the source lookup and copying a grid onto itself
    // is skipped.
    if (source != nullptr && source != target) target->Assign(source);
}
DS_HANDLER(F_DsGridWidth) {
    if (CDS_Grid* g = Grid(argc, args)) SetReal(result, g->Width());
}
DS_HANDLER(F_DsGridHeight) {
    if (CDS_Grid* g = Grid(argc, args)) SetReal(result, g->Height());
}
DS_HANDLER(F_DsGridClear) {
    // Fills the grid with argument 1, or 0 when it is missing.
    if (CDS_Grid* g = Grid(argc, args)) g->Clear(Value(argc, args, 1));
}
DS_HANDLER(F_DsGridShuffle) {
    if (CDS_Grid* g = Grid(argc, args)) g->Shuffle();
}
DS_HANDLER(F_DsGridWrite) {
    if (CDS_Grid* g = Grid(argc, args)) WriteOut(g, result);
}
DS_HANDLER(F_DsGridRead) {
    if (CDS_Grid* g = Grid(argc, args)) ReadIn(g, argc, args);
}
DS_HANDLER(F_DsGridGet) {
    // The rounded id is read again and handed to GetCell along with x from argument 1 and y from
    // argument 2.
    int32_t id = Int(argc, args, 0);
    if (CDS_Grid* g = Grid(argc, args)) Out(g->GetCell(id, Int(argc, args, 1), Int(argc, args, 2)), result);
}

// A grid write that refused a cell for the length of its text (the cell
// kept, the rest written) reports it once for the call.
void ReportIfRefused(bool applied) {
    // A false from a write shows the too-long report once.
    if (!applied) Error_Show_Action(kStringResultTooLong, false);
}

// The set / add / multiply triples differ only in the operation code.
template <int32_t Operation>
struct GridOps {
    // Arguments are the id, x, y and the value.
    static DS_HANDLER(Cell) {
        int32_t id = Int(argc, args, 0);
        if (CDS_Grid* g = Grid(argc, args)) {
            ReportIfRefused(g->SetCell(id, Operation, Int(argc, args, 1), Int(argc, args, 2), Value(argc, args, 3)));
        }
    }
    static DS_HANDLER(Region) {
        // The rectangle is arguments 1 to 4 and the value is argument 5.
        if (CDS_Grid* g = Grid(argc, args))
            ReportIfRefused(g->SetRegion(Operation, Rect(argc, args, 1), Value(argc, args, 5)));
    }
    static DS_HANDLER(DiskArea) {
        // The disk is arguments 1 to 3 and the value is argument 4.
        if (CDS_Grid* g = Grid(argc, args))
            ReportIfRefused(g->SetDisk(Operation, Disk(argc, args, 1), Value(argc, args, 4)));
    }
    static DS_HANDLER(GridRegion) {
        // The target is argument 0 and the source argument 1. The source rectangle is arguments 2
        // to 5, and arguments 6 and 7 give the spot in the target. Unlike Copy, the source may be
        // the target.
        CDS_Grid* target = Grid(argc, args, 0);
        if (target == nullptr) return;
        CDS_Grid* source = Grid(argc, args, 1);
        if (source == nullptr) return;
        ReportIfRefused(target->SetGridRegion(Operation, source, Rect(argc, args, 2), Int(argc, args, 6),
                                              Int(argc, args, 7)));
    }
};

// Area queries: the class writes the answer into the result.
template <void (CDS_Grid::*Query)(const DsGridRect&, ScriptValue*) const>
DS_HANDLER(GridRegionQuery) {
    // The member function chosen at compile time writes its answer into the result. A missing grid
    // leaves the result untouched.
    if (CDS_Grid* g = Grid(argc, args)) (g->*Query)(Rect(argc, args, 1), result);
}
template <void (CDS_Grid::*Query)(const DsGridDisk&, ScriptValue*) const>
DS_HANDLER(GridDiskQuery) {
    if (CDS_Grid* g = Grid(argc, args)) (g->*Query)(Disk(argc, args, 1), result);
}
template <void (CDS_Grid::*Search)(const DsGridRect&, const ScriptValue*, ScriptValue*) const>
DS_HANDLER(GridRegionSearch) {
    // Searches take the value from argument 5, after the rectangle.
    if (CDS_Grid* g = Grid(argc, args)) (g->*Search)(Rect(argc, args, 1), Value(argc, args, 5), result);
}
template <void (CDS_Grid::*Search)(const DsGridDisk&, const ScriptValue*, ScriptValue*) const>
DS_HANDLER(GridDiskSearch) {
    // Disk searches take the value from argument 4, after the three disk reals.
    if (CDS_Grid* g = Grid(argc, args)) (g->*Search)(Disk(argc, args, 1), Value(argc, args, 4), result);
}

using GridSet = GridOps<kDsSet>;
using GridAdd = GridOps<kDsAdd>;
using GridMultiply = GridOps<kDsMultiply>;

// Each row's count matches the highest argument index its handler reads plus one. For example, 8
// for ds_grid_set_grid_region.
const MathFamilyEntry kDsFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},

    {"ds_stack_create", Stacks::Create, 0},
    {"ds_stack_destroy", Stacks::Destroy, 1},
    {"ds_stack_clear", Stacks::Clear, 1},
    {"ds_stack_copy", Stacks::Copy, 2},
    {"ds_stack_size", Stacks::Size, 1},
    {"ds_stack_empty", Stacks::Empty, 1},
    {"ds_stack_push", F_DsStackPush, 2},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", Stacks::Write, 1},
    {"ds_stack_read", Stacks::Read, 2},

    {"ds_queue_create", Queues::Create, 0},
    {"ds_queue_destroy", Queues::Destroy, 1},
    {"ds_queue_clear", Queues::Clear, 1},
    {"ds_queue_copy", Queues::Copy, 2},
    {"ds_queue_size", Queues::Size, 1},
    {"ds_queue_empty", Queues::Empty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, 2},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", Queues::Write, 1},
    {"ds_queue_read", Queues::Read, 2},

    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", Lists::Destroy, 1},
    {"ds_list_clear", Lists::Clear, 1},
    {"ds_list_copy", Lists::Copy, 2},
    {"ds_list_size", Lists::Size, 1},
    {"ds_list_empty", Lists::Empty, 1},
    {"ds_list_add", F_DsListAdd, 2},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", Lists::Write, 1},
    {"ds_list_read", Lists::Read, 2},

    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", Maps::Destroy, 1},
    {"ds_map_clear", Maps::Clear, 1},
    {"ds_map_copy", Maps::Copy, 2},
    {"ds_map_size", Maps::Size, 1},
    {"ds_map_empty", Maps::Empty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", Maps::Write, 1},
    {"ds_map_read", Maps::Read, 2},

    {"ds_priority_create", Priorities::Create, 0},
    {"ds_priority_destroy", Priorities::Destroy, 1},
    {"ds_priority_clear", Priorities::Clear, 1},
    {"ds_priority_copy", Priorities::Copy, 2},
    {"ds_priority_size", Priorities::Size, 1},
    {"ds_priority_empty", Priorities::Empty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", Priorities::Write, 1},
    {"ds_priority_read", Priorities::Read, 2},

    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", GridSet::Cell, 4},
    {"ds_grid_add", GridAdd::Cell, 4},
    {"ds_grid_multiply", GridMultiply::Cell, 4},
    {"ds_grid_set_region", GridSet::Region, 6},
    {"ds_grid_add_region", GridAdd::Region, 6},
    {"ds_grid_multiply_region", GridMultiply::Region, 6},
    {"ds_grid_set_disk", GridSet::DiskArea, 5},
    {"ds_grid_add_disk", GridAdd::DiskArea, 5},
    {"ds_grid_multiply_disk", GridMultiply::DiskArea, 5},
    {"ds_grid_set_grid_region", GridSet::GridRegion, 8},
    {"ds_grid_add_grid_region", GridAdd::GridRegion, 8},
    {"ds_grid_multiply_grid_region", GridMultiply::GridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", GridRegionQuery<&CDS_Grid::GetSum>, 5},
    {"ds_grid_get_max", GridRegionQuery<&CDS_Grid::GetMax>, 5},
    {"ds_grid_get_min", GridRegionQuery<&CDS_Grid::GetMin>, 5},
    {"ds_grid_get_mean", GridRegionQuery<&CDS_Grid::GetMean>, 5},
    {"ds_grid_get_disk_sum", GridDiskQuery<&CDS_Grid::GetDiskSum>, 4},
    {"ds_grid_get_disk_min", GridDiskQuery<&CDS_Grid::GetDiskMin>, 4},
    {"ds_grid_get_disk_max", GridDiskQuery<&CDS_Grid::GetDiskMax>, 4},
    {"ds_grid_get_disk_mean", GridDiskQuery<&CDS_Grid::GetDiskMean>, 4},
    {"ds_grid_value_exists", GridRegionSearch<&CDS_Grid::ValueExists>, 6},
    {"ds_grid_value_x", GridRegionSearch<&CDS_Grid::ValueX>, 6},
    {"ds_grid_value_y", GridRegionSearch<&CDS_Grid::ValueY>, 6},
    {"ds_grid_value_disk_exists", GridDiskSearch<&CDS_Grid::ValueDiskExists>, 5},
    {"ds_grid_value_disk_x", GridDiskSearch<&CDS_Grid::ValueDiskX>, 5},
    {"ds_grid_value_disk_y", GridDiskSearch<&CDS_Grid::ValueDiskY>, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
};

}  // namespace

// The list and map creators are called outside scripts too (purchases, the
// platform services), so they are not hidden with the rest.
void F_DsListCreate(ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                    ScriptValue* /*args*/) {
    // Unlike the other kinds' Create, the id comes from DsList_NewId and is placed with Set rather
    // than Add.
    int32_t id = DsList_NewId();
    DsLists().Set(id, new CDS_List());
    ScriptValue_SetReal(result, id);
}

void F_DsMapCreate(ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                   ScriptValue* /*args*/) {
    // Maps use the same two steps through DsMap_NewId and Set.
    int32_t id = DsMap_NewId();
    DsMaps().Set(id, new CDS_Map());
    ScriptValue_SetReal(result, id);
}

namespace {

// Calls a handler with an id and then each given value as it is.
void CallWith(BuiltinHandler handler, int32_t id, std::initializer_list<ScriptValue> values) {
    // Holds the id followed by at most two values. Every caller below passes one or two values.
    ScriptValue args[3] = {ScriptValue{VALUE_REAL, nullptr, static_cast<double>(id)}, ScriptValue_Zero(),
                           ScriptValue_Zero()};
    int32_t argc = 1;
    for (const ScriptValue& value : values) args[argc++] = value;
    ScriptValue result = ScriptValue_Zero();
    // No instances are passed. The result is freed afterwards because the callers discard it.
    handler(&result, nullptr, nullptr, argc, args);
    ScriptValue_Free(&result);
}

// A borrowed text as an argument (handlers never free their arguments).
ScriptValue Text(const char* text) { return ScriptValue{VALUE_STRING, const_cast<char*>(text), 0.0}; }
// Whole numbers are widened to the double that reals carry.
ScriptValue Number(int32_t value) { return ScriptValue{VALUE_REAL, nullptr, static_cast<double>(value)}; }

// The creators read no arguments, so argc 0 with null args is enough. The real id is truncated
// back to int.
int32_t Created(BuiltinHandler create) {
    ScriptValue result = ScriptValue_Zero();
    create(&result, nullptr, nullptr, 0, nullptr);
    return static_cast<int32_t>(result.real);
}

}  // namespace

// The map is made through the script handler, so scripts see the same id.
int32_t Ds_MapCreate() { return Created(F_DsMapCreate); }
// The key goes in as a string and the value as a real. ds_map_add's answer is discarded.
void Ds_MapAddReal(int32_t map, const char* key, int32_t value) { CallWith(F_DsMapAdd, map, {Text(key), Number(value)}); }
void Ds_MapAddString(int32_t map, const char* key, const char* value) {
    CallWith(F_DsMapAdd, map, {Text(key), Text(value)});
}
int32_t Ds_ListCreate() { return Created(F_DsListCreate); }
// The value is added as a real.
void Ds_ListAddReal(int32_t list, int32_t value) { CallWith(F_DsListAdd, list, {Number(value)}); }
// The text is borrowed for the call; the list stores its own copy.
void Ds_ListAddString(int32_t list, const char* value) { CallWith(F_DsListAdd, list, {Text(value)}); }

// Registers the whole ds_* table with the math family's registry.
void InitDSFunctions() { MathFamily_Add(kDsFunctions); }
