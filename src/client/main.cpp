// tessaro: the desktop client.
#include "client/app/ClientMain.h"

int main(int argc, char *argv[])
{
    return tessaro::client::clientMain(argc, argv);
}
