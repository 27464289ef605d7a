#pragma once

#include <QString>

// The live database: the file under the program folder, or, when the settings name PostgreSQL,
// the server's location ("postgresql://user@host:port/database", see IsServerLocation).
QString DatabasePath();
// "dat" folder of the program folder.
QString DataDir();
