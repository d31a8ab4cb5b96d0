#pragma once
// CVariableList: the user variables of one scope (an instance's own, the
// globals, or one level of locals), addressed by variable id, never by name.
//
// Every variable is a ScriptValue (its plain value, which is also element
// [0, 0]) and optionally a two-dimensional array of further values whose
// rows may differ in length.  Lookup walks one of 64 bucket chains; nodes are
// recycled through one pool shared by every list, so that creating a variable
// rarely touches the heap.
//
// Main thread only: the node pool and the access report are process-wide.
#include <cstdint>
#include <string>

#include "script/script_value.h"

class CStream;
struct tagIConsole;

// Bucket count of every list; a power of two so that the bucket is id & 63.
constexpr int32_t kVariableBuckets = 64;
// Width of one array row in the combined index row * 32000 + column.  The
// compiler, the VM and saved games all build and split indices with it.
constexpr int32_t kArrayRowWidth = 32000;
// Version words of the stream form.  442 is written; 440 and 441 are read.
constexpr int32_t kVariableListVersion = 442;
constexpr int32_t kVariableListVersionOld = 440;
constexpr int32_t kVariableListVersionFlat = 441;
// The real that an unset variable reads as while unset reads are errors.
constexpr double kUnsetVariableReal = 12345678.9;

// What the last Get or Set of an element outside its array addressed.  Both
// clear `failed` when they start; the VM reads the rest only after a failure.
struct ArrayAccessReportRecord {
    uint8_t failed;
    int32_t row;
    int32_t column;
    int32_t rowCount;
    int32_t rowLength;  // -1 when the row itself does not exist
};
extern ArrayAccessReportRecord ArrayAccessReport;

// The unset-variable flag of the game's options: while it is set, reading a
// variable that was never assigned fails instead of giving 0.
void Variable_SetUnsetIsError(bool isError);
bool Variable_UnsetIsError();

// Where DumpText gets a variable's name (the compiler's name table).  Until
// one is installed, variables print as "<unknown variable>".
using VariableNameSource = const char* (*)(int32_t id);
void VariableList_SetNameSource(VariableNameSource source);
const char* VariableList_NameOf(int32_t id);

// Rows keep spare capacity, so that filling an array element by element
// costs amortised constant time; only the first `length` cells exist.
struct VariableRow {
    int32_t length;
    int32_t capacity;    // cells allocated; at least length
    ScriptValue* cells;  // null when capacity is 0
};

// Splits a combined index into row and column (truncating division).
inline void Variable_SplitIndex(int32_t index, int32_t* row, int32_t* column) {
    *row = index / kArrayRowWidth;
    *column = index - *row * kArrayRowWidth;
}

struct VariableNode {
    VariableNode* next;       // next node of the same bucket
    VariableNode* prevAdded;  // node added to the list before this one; links the pool while pooled
    ScriptValue value;        // the plain value, also element [0, 0]
    int32_t id;
    int32_t rowCount;
    VariableRow* rows;  // rowCount rows; null when rowCount is 0
};

class CVariableList {
public:
    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Reads the variable (index 0) or one element into *out, which must hold
    // no string.  An unset variable follows the unset-variable rule; an
    // element outside the array gives real 0, false, and fills the report.
    bool Get(int32_t id, int32_t index, ScriptValue* out);
    // Creates the variable when absent and stores a copy of the value or the
    // element; a negative row or column stores nothing and fills the report.
    void Set(int32_t id, int32_t index, const ScriptValue* value);
    // The element Set stores into, the variable and its rows made as Set
    // makes them (a new element is real 0); null for a negative row or
    // column, with the report filled.  Clears the report first, as Set does.
    ScriptValue* Place(int32_t id, int32_t index);
    // Adds the variable as real 0 when absent.
    void Declare(int32_t id);
    bool Exists(int32_t id) const { return Find(id) != nullptr; }
    // The variable's node, or null.
    VariableNode* Find(int32_t id) const {
        VariableNode* node = m_buckets[id & (kVariableBuckets - 1)];
        while (node != nullptr && node->id != id) node = node->next;
        return node;
    }
    // The existing element of a node at a combined index, or null (the VM's
    // fast path; everything else goes through Get and Set).
    static ScriptValue* Element(VariableNode* node, int32_t index) {
        if (index == 0) return &node->value;
        int32_t row, column;
        Variable_SplitIndex(index, &row, &column);
        if (row < 0 || row >= node->rowCount || column < 0 || column >= node->rows[row].length) return nullptr;
        return &node->rows[row].cells[column];
    }
    // Releases every variable to the pool.
    void Clear();
    // Makes this list a deep copy of `other`.
    void CopyFrom(const CVariableList* other);

    void Save(CStream* stream) const;
    void Load(CStream* stream);
    void DumpText(tagIConsole* output) const;

    int32_t Count() const { return m_count; }
    // Links a filled node in (bucket head, newest added, count + 1).
    void LinkNode(VariableNode* node);
    // Calls visit for every node: buckets 0 to 63, each chain from its head.
    template <typename Visit>
    void ForEachNode(Visit visit) const {
        for (VariableNode* head : m_buckets)
            for (VariableNode* node = head; node != nullptr; node = node->next) visit(node);
    }

    // A reset node from the shared pool (or the heap when the pool is empty).
    static VariableNode* TakeNode(int32_t id);
    // Frees a node's strings and rows and returns it to the pool.
    static void ReleaseNode(VariableNode* node);

private:
    // Load's reading, with the dump of every variable read appended to *dump.
    void LoadVariables(CStream* stream, std::string* dump);
    VariableNode* CreateNode(int32_t id);
    void Unlink(VariableNode* node);

    VariableNode* m_buckets[kVariableBuckets];
    VariableNode* m_newest;  // head of the added-chain, newest first
    int32_t m_count;
};
