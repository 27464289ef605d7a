#pragma once

#include <QString>

// The live database file under the program folder.
QString DatabasePath();
// "dat" folder of the program folder.
QString DataDir();
