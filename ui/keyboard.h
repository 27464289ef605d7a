#pragma once
// Keyboard habits every window shares, installed once on the application.

class QApplication;

// Enter on a focused push or tool button presses it, as Space does. When a modal window
// closes, the focus goes back to the box or button that had it when the window opened (a
// window manager may otherwise leave no window active until a click). Ctrl+PageDown and
// Ctrl+PageUp turn the tabs of the window in use.
void InstallKeyboardHabits(QApplication &app);
