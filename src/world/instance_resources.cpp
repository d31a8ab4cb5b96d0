// Sprite and background geometry for instances and rooms, from their tables.
#include "world/instance_resources.h"

#include <initializer_list>

#include "resources/background.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "world/game_room.h"
#include "world/instance.h"
#include "world/room.h"

void Sprite_MarkInstancesDirty(int32_t sprite) {
    // Only the current room is walked, so instances in other rooms' states are not flagged. With
    // no state for that room, nothing is flagged.
    const CRoom* room = Run_RoomState(Run_CurrentRoomIndex());
    if (room == nullptr) return;
    // Deactivated instances are flagged as well, so they use the new box when they are activated
    // again.
    for (const InstanceList* list : {&room->Active(), &room->Deactivated()})
        for (CInstance* instance = list->head; instance != nullptr; instance = instance->next)
            if (instance->GetSpriteIndex() == sprite || instance->GetMaskIndex() == sprite) instance->MarkBBoxDirty();
}

// Fills out with the sprite's frame count, bounding box, origin and precise flag. When the sprite
// does not exist, out is left untouched.
bool InstanceSprite_Geometry(int32_t sprite, SpriteGeometry* out) {
    const CSprite* data = Sprite_Data(sprite);
    if (data == nullptr) return false;
    SpriteRect box = data->GetBoundingBox();
    out->frames = data->GetFrameCount();
    out->left = box.left;
    out->top = box.top;
    out->right = box.right;
    out->bottom = box.bottom;
    out->xorigin = data->GetXOrigin();
    out->yorigin = data->GetYOrigin();
    out->precise = data->GetPrecise();
    return true;
}

int32_t InstanceSprite_Frames(int32_t sprite) {
    const CSprite* data = Sprite_Data(sprite);
    // A missing sprite counts as 0 frames.
    return data != nullptr ? data->GetFrameCount() : 0;
}

bool InstanceBackground_Size(int32_t background, int32_t* width, int32_t* height) {
    const CBackground* data = Background_Data(background);
    // The width and height are written only when the background exists.
    if (data == nullptr) return false;
    *width = data->GetWidth();
    *height = data->GetHeight();
    return true;
}
