#pragma once
// The stack of saved world matrices.  It lives for the whole run: neither a
// room change nor a game restart empties it, only D3D_TransformStackClear.
// Each operation answers whether it acted.

// Slots of the stack (push fails once all are used).
constexpr int kTransformStackSlots = 51;

void D3D_TransformStackClear();
bool D3D_TransformStackEmpty();
// Saves the current world matrix; false when the stack is full.
bool D3D_TransformStackPush();
// Sets the world matrix from the top slot and removes it; false when empty.
bool D3D_TransformStackPop();
// Sets the world matrix from the top slot and keeps it; false when empty.
bool D3D_TransformStackTop();
// Removes the top slot without touching the world matrix; false when empty.
bool D3D_TransformStackDiscard();
