#pragma once

namespace tessaro::call {

// Parses the command line, performs one server call and prints what came back.
// Returns the process exit code: 0 on success, non-zero on a refused or failed call.
int callMain(int argc, char *argv[]);

}
