// tessaro-call: calls any server method by name from the command line.
#include "tools/call/CallMain.h"

int main(int argc, char *argv[])
{
    return tessaro::call::callMain(argc, argv);
}
