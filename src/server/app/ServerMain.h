#pragma once

namespace tessaro::server {

// Parses the command line and runs the server or one of its administrator commands.
// Returns the process exit code.
int serverMain(int argc, char *argv[]);

}
