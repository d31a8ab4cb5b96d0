// Stand-in for loading a saved game until saved games are built: the load
// is logged and fails, and the game goes on in its room.
#include "foundation/console.h"
#include "world/game_flow.h"

bool Command_LoadGame(const char* fileName) {
    dbg_csol.Output("Load game %s\n", fileName);
    return false;
}
