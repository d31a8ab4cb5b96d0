#pragma once
// The graphics core: the drawing state scripts set (colour and alpha, blend
// mode, texture filtering and repeat, the 3-D switches), applied to the device
// and re-applied after every start and reset; views and projections; frames;
// start, reset and resize; screen read-back.
#include <cstdint>

#include "graphics/graphics.h"

// Blend modes of GR_SetBlendMode.
constexpr int kBlendModeNormal = 0;
constexpr int kBlendModeAdd = 1;
constexpr int kBlendModeMax = 2;
constexpr int kBlendModeSubtract = 3;

// Render state
bool GR_Device_Ready();
void GR_SetBlendModeExt(int source, int destination);
void GR_SetBlendMode(int mode);
void GR_GetBlendMode(int* source, int* destination);
void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_3D_SetCulling(bool on);
void GR_Texture_SetInterpolation(bool on);
bool GR_Texture_GetInterpolation();
void GR_Texture_SetBlending(bool on);
void GR_Texture_SetRepeat(bool on);
bool GR_Texture_GetRepeat();
void GR_3D_SetPerspective(bool on);
bool GR_3D_GetPerspective();
void GR_3D_SetHidden(bool on);
void GR_3D_SetLighting(bool on);
void GR_3D_SetShading(bool smooth);
void GR_3D_SetZWriteEnable(bool on);
void GR_3D_SetFog(bool on, int colour, int start, int end);
void GR_D3D_Settings_Init();

// Colour and alpha
void GR_SetAlpha(float alpha);
void GR_SetColorRGB(int red, int green, int blue);
void GR_SetColorRGBA(int red, int green, int blue, float alpha);
int GR_GetColor();
float GR_GetAlpha();
int GR_GetColorRed();
int GR_GetColorGreen();
int GR_GetColorBlue();
uint32_t GR_GetColorWord();
uint32_t GR_Color_ARGB(int red, int green, int blue, int alpha);
uint32_t GR_Color_To_ARGB(int colour, int alpha);
uint32_t GR_Color_Set_Alpha(uint32_t word, int alpha);
uint32_t GR_Color_Swap(uint32_t colour);
int GR_Alpha_To_Byte(float alpha);
int GR_Merge_Color(int colour1, int colour2, float amount);

// Views, frame and set-up
bool GR_D3D_Reset();
void GR_Draw_Clear_Alpha(int colour, float alpha);
int GR_Screen_GetPixel(int x, int y);
void GR_D3D_Error(uint32_t result, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The stored viewport and view rectangle (x, y, w, h and angle).
void GR_GetViewport(int* x, int* y, int* width, int* height);
void GR_GetViewProjection(float* x, float* y, float* width, float* height, float* angle);
// Empties the texture table without releasing device textures (graphics start).
void GR_Texture_Table_Reset();
// Frees every surface (before a device reset).
void GR_Surface_Free_All();
// Microseconds the last present took (for the frame profiler).
int64_t GR_Get_Present_Time();
