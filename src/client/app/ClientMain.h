#pragma once

namespace tessaro::client {

// Creates the application, parses the command line and runs the main window.
int clientMain(int argc, char *argv[]);

}
