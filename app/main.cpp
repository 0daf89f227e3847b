// The game executable: reads its command line, then plays, checks a title or answers.
#include "app/command_line.h"

int main(int argc, char** argv) {
    return runCommand(parseCommandLine(argc, argv));
}
