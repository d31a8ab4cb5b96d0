#pragma once
// The "File.." family of built-ins: text and binary files, the older
// one-file interface, file-system queries and changes, file searches, file
// names, the command line and the environment (function_file.cpp), ini files
// and the registry emulation (function_ini.cpp), HTTP requests and JSON
// (function_http.cpp, function_json.cpp).  InitFileFunctions
// (general_families.h) enters them all.
//
// Every name a script passes is confined: it is read from the save folder
// when the file exists there, else from the program folder, and it is always
// written into the save folder (confined_file.h).
#include <cstdint>

#include "builtins/general_families.h"

// Slots of the binary and of the text file tables (slot 0 of the binary table
// is never handed out; slot 0 of the text table is the older interface's).
constexpr int32_t kFileSlots = 32;

// The members in other files, entered by InitFileFunctions.
void InitIniFunctions();
// Also installs the HTTP requests of sprites added from a URL.
void InitHttpFunctions();
void InitJsonFunctions();

class HTTP_REQ_CONTEXT;
// The completion callback of the HTTP built-ins: builds the answer's ds_map
// (id, url, result, http_status, status; status -1 for a failed transfer or
// an empty body), stores its id through asyncMap and answers event 62.
int32_t Http_OnComplete(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncMap);

// Saves and closes the open ini file, if any (game end: settings written but
// not yet closed are not lost).
void Ini_CloseAtGameEnd();
// Empties the registry emulation (program end; it survives restarts).
void Registry_Clear();
