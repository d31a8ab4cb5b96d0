// Stand-ins for the media families of built-in functions (see the header):
// each enters nothing until its family is built.
#include "builtins/media_services_standin.h"

void InitResourceFunctions() {}
void Init3DFunctions() {}
