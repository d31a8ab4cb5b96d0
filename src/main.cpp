// quillmark: the game runtime.  Everything happens in the entry of the world
// subsystem.
#include "world/entry.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
