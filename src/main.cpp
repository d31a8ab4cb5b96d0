// quillmark: the game runtime.  Start-up lives in the world subsystem; until
// it lands, the program says what it is and how to give it a game.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    printf("quillmark: a runtime for 2-D games made of QSL scripts, rooms and objects.\n"
           "Usage: quillmark -game GAME.win\n"
           "The runtime is being built; it cannot run games yet.\n");
    return 0;
}
