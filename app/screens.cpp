#include "app/screens.h"

#include "app/main.h"

// One line per screen: the entry's internal name and how its window opens. Entries without a
// line do nothing yet.
void RegisterScreens(TFormmain &main)
{
    (void)main;
}
