// Stand-ins for the general built-in families: the families are not built
// yet, so each registration enters nothing.  The issue that builds a family
// replaces its function here with the family's own file.
#include "builtins/general_families.h"

void InitFileFunctions() {}
void File_CloseBinaryFiles() {}
