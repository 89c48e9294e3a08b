// The reader of authored system-data folders lives with the server, which loads the folder into
// system.db. The client reads a folder only to picture generated windows without a server; it
// compiles the same reader (QtCore only) into the client rather than linking the server library.
#include "server/systemdata/SystemDataFiles.cpp"
