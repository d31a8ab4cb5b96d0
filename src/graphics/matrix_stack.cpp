// The stack of saved world matrices.
#include "graphics/matrix_stack.h"

#include <cstring>

#include "foundation/matrix.h"
#include "graphics/graphics_device.h"

namespace {

// Each slot holds a whole world matrix copied out by GetMatrix; s_top walks from -1 (empty) up to
// kTransformStackSlots - 1.
float s_slots[kTransformStackSlots][kMatrixSize];
int s_top = -1;   // index of the top slot; -1 when empty

}  // namespace

void D3D_TransformStackClear() { s_top = -1; }
bool D3D_TransformStackEmpty() { return s_top < 0; }

bool D3D_TransformStackPush()
{
    // With 51 slots the last index is 50, so a push at s_top 50 fails and leaves the stack as it
    // was.
    if (s_top >= kTransformStackSlots - 1) return false;
    ++s_top;
    Graphics::GetMatrix(Graphics::kMatrixWorld, s_slots[s_top]);
    return true;
}

bool D3D_TransformStackTop()
{
    if (s_top < 0) return false;
    Graphics::SetMatrix(Graphics::kMatrixWorld, s_slots[s_top]);
    return true;
}

bool D3D_TransformStackPop()
{
    // Pop restores through Top and lowers s_top only when Top succeeded, so popping an empty stack
    // keeps s_top at -1.
    if (!D3D_TransformStackTop()) return false;
    --s_top;
    return true;
}

bool D3D_TransformStackDiscard()
{
    if (s_top < 0) return false;
    --s_top;
    return true;
}
