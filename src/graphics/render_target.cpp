// The render-target stack: drawing into textures and back.
#include "graphics/graphics_device.h"
#include "platform/gl/gl_device.h"

namespace Graphics {

namespace {

struct TargetEntry {
    GlSurface* target;   // reference held
    GlSurface* depth;    // reference held; null when the target had none
};

TargetEntry s_stack[kRenderTargetStackDepth];
int s_depth = 0;

void ReleaseEntry(TargetEntry& entry)
{
    gl::Release(entry.target);
    gl::Release(entry.depth);
    entry = {};
}

}  // namespace

bool PushRenderTarget()
{
    if (!DeviceExists() || s_depth >= kRenderTargetStackDepth) return false;
    TargetEntry& entry = s_stack[s_depth];
    entry.target = gl::GetRenderTarget(0);
    if (entry.target == nullptr) return false;
    ++s_depth;
    entry.depth = gl::GetDepthStencilSurface();
    return entry.depth != nullptr;
}

// The depth falls only when the target is really restored, so a failed pop
// leaves the stack as it was.
bool PopRenderTarget()
{
    if (!DeviceExists() || s_depth == 0) return false;
    TargetEntry& entry = s_stack[s_depth - 1];
    if (!gl::SetRenderTarget(0, entry.target) || !gl::SetDepthStencilSurface(entry.depth)) return false;
    ReleaseEntry(entry);
    --s_depth;
    return true;
}

void PopAllRenderTargets()
{
    while (s_depth > 0) {
        if (PopRenderTarget()) continue;
        // An entry that cannot be restored is dropped so the stack still empties.
        ReleaseEntry(s_stack[--s_depth]);
    }
}

bool SetRenderTargetTexture(int, DeviceTexture* texture)
{
    if (!DeviceExists() || texture == nullptr || texture->surface == nullptr) return false;
    gl::SetRenderTarget(0, texture->surface);
    const bool depthSet = gl::SetDepthStencilSurface(texture->depth) && texture->depth != nullptr;
    texture->flags |= kDeviceTextureRenderedTo;
    return depthSet;
}

int RenderTargetDepth() { return s_depth; }

bool IsRenderTarget(const DeviceTexture* texture)
{
    if (!DeviceExists() || texture == nullptr || texture->surface == nullptr) return false;
    GlSurface* current = gl::GetRenderTarget(0);
    const bool same = current == texture->surface;
    gl::Release(current);
    return same;
}

}  // namespace Graphics
