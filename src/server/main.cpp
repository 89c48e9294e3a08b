// tessaro-server: the application server that owns the account sets and the system data.
#include "server/app/ServerMain.h"

int main(int argc, char *argv[])
{
    return tessaro::server::serverMain(argc, argv);
}
