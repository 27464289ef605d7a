#pragma once

class TFormmain;

// Connects every menu entry and navigation button to the window it opens.
void RegisterScreens(TFormmain &main);
