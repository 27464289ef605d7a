#pragma once
// The menu-to-screen registry: the window each menu entry and navigation button opens.

#include <functional>
#include <vector>

#include <QString>

class QWidget;

// Where a working window opens in the frame.
enum class Placement { TopLeft, Maximized };

struct Screen {
    QString entry;  // the menu entry's internal name
    Placement placement;
    std::function<QWidget *()> make;
};

// One line per screen; entries without a line do nothing yet.
const std::vector<Screen> &Screens();
