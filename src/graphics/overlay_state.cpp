// Overlay drawing state: a 2-D projection of the whole game screen for
// drawing on top of the frame, and the restoration of the game's own state.
#include <cstring>

#include "foundation/matrix.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"

namespace {

// Camera distance and far plane of the overlay projection.
constexpr float kOverlayCameraZ = 16000.0f;
// The overlay camera sits at 16000 and the far plane is at twice that distance.
constexpr float kOverlayFar = 32000.0f;

// The game's own cull argument, depth test, lighting, fog, view and projection, filled by
// Overlay_BeginDraw and put back by Overlay_EndDraw; calls must pair, since a second begin
// overwrites the saved state.
struct SavedState {
    int cull;
    bool depthTest, lighting, fog;
    float view[16], projection[16];
};

SavedState s_saved;

}  // namespace

void Overlay_BeginDraw()
{
    using namespace Graphics;
    s_saved.cull = CullArgument();
    s_saved.depthTest = DepthTestOn();
    s_saved.lighting = LightingOn();
    s_saved.fog = FogOn();
    GetMatrix(kMatrixView, s_saved.view);
    GetMatrix(kMatrixProjection, s_saved.projection);
    int width = 0, height = 0;
    GetScreenSize(&width, &height);
    // With no screen size the state is still saved but left unchanged, so the matching end call
    // restores the same values.
    if (width <= 0 || height <= 0) return;
    float view[16], projection[16], world[16];
    Matrix_Identity(view);
    // Places the camera so the screen's width and height fill the view: on an 800-wide screen x is
    // shifted by -400 - 1/800.
    view[12] = -float(width) / 2.0f - 1.0f / float(width);
    view[13] = -float(height) / 2.0f + 1.0f / float(height);
    view[14] = kOverlayCameraZ;
    SetMatrix(kMatrixView, view);
    // The height goes in negated, with the near plane at 1.
    Matrix_Ortho(projection, float(width), -float(height), 1.0f, kOverlayFar);
    SetMatrix(kMatrixProjection, projection);
    SetRenderState(kStateCullMode, 0);
    SetRenderState(kStateZEnable, 0);
    SetRenderState(kStateLighting, 0);
    SetRenderState(kStateFog, 0);
    GetMatrix(kMatrixWorld, world);
    SetMatrix(kMatrixWorld, world);
    SetRenderState(kStateAlphaBlend, 1);
}

void Overlay_EndDraw()
{
    using namespace Graphics;
    // Unbinds stage 0's texture. Alpha blending is not saved, so it is left on rather than
    // restored.
    SetTexture(0, nullptr);
    SetRenderState(kStateAlphaBlend, 1);
    SetRenderState(kStateCullMode, uint32_t(s_saved.cull));
    SetRenderState(kStateZEnable, s_saved.depthTest ? 1 : 0);
    SetRenderState(kStateLighting, s_saved.lighting ? 1 : 0);
    SetRenderState(kStateFog, s_saved.fog ? 1 : 0);
    SetMatrix(kMatrixView, s_saved.view);
    SetMatrix(kMatrixProjection, s_saved.projection);
}
