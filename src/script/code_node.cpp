/*
 * Manages ownership in the code tree. Each node owns its value text and its children array, both
 * allocated through the memory manager, and each child owns its own subtree. Init empties a node
 * without freeing anything. Free releases everything recursively and then re-initialises the node.
 * Copy builds an independent deep copy, Move hands ownership over and leaves the source empty, and
 * AddChild appends a child to a growing array. Free and Move keep the node's position.
 */
#include "script/code_node.h"

#include <cassert>
#include <cstring>

#include "foundation/memory_manager.h"

void CodeNode_Init(CodeNode* node, int32_t position) {
    node->kind = NODE_EMPTY;
    node->id = 0;
    node->target = 0;
    node->value = ScriptValue_Zero();
    node->child_count = 0;
    node->children = nullptr;
    node->position = position;
}

void CodeNode_Copy(CodeNode* destination, const CodeNode* source) {
    *destination = *source;
    // The struct copy shared the source's text pointer and children pointer. Both are reset before
    // the deep copy, so the destination never aliases the source.
    destination->value.str = nullptr;
    if (source->value.kind == VALUE_STRING) destination->value.str = ScriptValue_DupText(source->value.str);
    destination->children = nullptr;
    if (source->child_count == 0) return;
    size_t bytes = sizeof(CodeNode) * static_cast<size_t>(source->child_count);
    destination->children = static_cast<CodeNode*>(MEM_ALLOC(bytes));
    for (int32_t i = 0; i < source->child_count; i++) {
        CodeNode_Copy(&destination->children[i], &source->children[i]);
    }
}

void CodeNode_DropChildren(CodeNode* node) {
    for (int32_t i = 0; i < node->child_count; i++) CodeNode_Free(&node->children[i]);
    if (node->children != nullptr) MEM_FREE(node->children);
    node->children = nullptr;
    node->child_count = 0;
}

void CodeNode_Free(CodeNode* node) {
    CodeNode_DropChildren(node);
    ScriptValue_Free(&node->value);
    // Re-initialising leaves a freed node safe to free again or to reuse, and it keeps the node's
    // source position.
    CodeNode_Init(node, node->position);
}

// Room for at least count children, doubling so that a long block costs
// linear time even though MEM_REALLOC always moves the block.  The capacity
// is the block's own size, so arrays made by CodeNode_Copy grow correctly.
static void ReserveChildren(CodeNode* node, size_t count) {
    size_t capacity = MemoryManager::GetSize(node->children) / sizeof(CodeNode);
    if (count <= capacity) return;
    // Growth runs 0 to 4, then 4 to 8, then 8 to 16. For example, adding the fifth child moves the
    // array from 4 to 8 slots.
    size_t grown = capacity < 4 ? 4 : capacity * 2;
    size_t bytes = sizeof(CodeNode) * grown;
    node->children = static_cast<CodeNode*>(node->children == nullptr ? MEM_ALLOC(bytes)
                                                                      : MEM_REALLOC(node->children, bytes));
}

CodeNode* CodeNode_AddChild(CodeNode* node, int32_t position) {
    assert(node->child_count >= 0);
    ReserveChildren(node, static_cast<size_t>(node->child_count) + 1);
    // The pointer is taken after reserving, so it points into the array as it now stands.
    CodeNode* child = &node->children[node->child_count++];
    CodeNode_Init(child, position);
    return child;
}

void CodeNode_Move(CodeNode* destination, CodeNode* source) {
    *destination = *source;
    // The source is re-initialised so that freeing it later does not free the children and text
    // that now belong to destination.
    CodeNode_Init(source, source->position);
}
