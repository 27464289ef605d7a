#pragma once

// The whole program: options, settings, single instance, database, main window, shutdown.
int RunTessaly(int argc, char **argv);
