// The "DPlay.." family: the mplay_* built-ins.  No network layer stands
// behind them; every call answers as an unconnected session with no
// players, no messages and no shared data would, so that older games that
// call them keep running.  Nothing is ever sent or received.
#include "builtins/function_math.h"
#include "builtins/general_families.h"

namespace {

#define MPLAY_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] ScriptValue* args)

// The one piece of state a script can set; nothing reads it back.
bool g_sessionMoves = false;

// Connections, sessions, players, shared data, message counts: all 0.
MPLAY_HANDLER(F_MplayZero) { ScriptValue_SetReal(result, 0.0); }
// Session names, player names and the address: the empty string.
MPLAY_HANDLER(F_MplayEmptyText) { ScriptValue_SetString(result, ""); }
// The sender of the current message, which no player list ever names.
MPLAY_HANDLER(F_MplayMessageName) { ScriptValue_SetString(result, "(unknown)"); }
MPLAY_HANDLER(F_MplaySessionMode) {
    g_sessionMoves = MathArg_Nearest(argc, args, 0) >= 1;
    ScriptValue_SetReal(result, 0.0);
}

const MathFamilyEntry kMplayFunctions[] = {
    {"mplay_init_ipx", F_MplayZero, 0},
    {"mplay_init_tcpip", F_MplayZero, 1},
    {"mplay_init_modem", F_MplayZero, 2},
    {"mplay_init_serial", F_MplayZero, 5},
    {"mplay_connect_status", F_MplayZero, 0},
    {"mplay_end", F_MplayZero, 0},
    {"mplay_session_mode", F_MplaySessionMode, 1},
    {"mplay_session_create", F_MplayZero, 3},
    {"mplay_session_find", F_MplayZero, 0},
    {"mplay_session_name", F_MplayEmptyText, 1},
    {"mplay_session_join", F_MplayZero, 2},
    {"mplay_session_status", F_MplayZero, 0},
    {"mplay_session_end", F_MplayZero, 0},
    {"mplay_player_find", F_MplayZero, 0},
    {"mplay_player_name", F_MplayEmptyText, 1},
    {"mplay_player_id", F_MplayZero, 1},
    {"mplay_data_write", F_MplayZero, 2},
    {"mplay_data_read", F_MplayZero, 1},
    {"mplay_data_mode", F_MplayZero, 1},
    {"mplay_message_send", F_MplayZero, 3},
    {"mplay_message_send_guaranteed", F_MplayZero, 3},
    {"mplay_message_receive", F_MplayZero, 1},
    {"mplay_message_id", F_MplayZero, 0},
    {"mplay_message_value", F_MplayZero, 0},
    {"mplay_message_player", F_MplayZero, 0},
    {"mplay_message_name", F_MplayMessageName, 0},
    {"mplay_message_count", F_MplayZero, 1},
    {"mplay_message_clear", F_MplayZero, 1},
    {"mplay_ipaddress", F_MplayEmptyText, 0},
};

}  // namespace

void InitDPlayFunctions() { MathFamily_Add(kMplayFunctions); }
