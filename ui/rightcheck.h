#pragma once
// The one check of an operator's right to a menu entry, made when a window opens and again at the
// moment one of its operations writes: a right can be taken, or the operator changed, while the
// window stays open.

#include <functional>

#include <QString>

class QWidget;
class Tdbhouse;

// Whether operator `op` holds the right to the menu entry `entry` (its internal name).
bool HoldsRight(Tdbhouse &db, const QString &op, const QString &entry);

// Marks `window` as the screen of menu entry `entry`; its dialogs belong to it.
void SetRightEntry(QWidget *window, const QString &entry);
// The menu entry of the screen `widget` belongs to, or empty (a window opened outside the menu).
QString RightEntryOf(const QWidget *widget);
// Refuses (EntryError "您没有此操作权限") unless the logged-in operator holds the right of the screen
// `widget` belongs to, read now.
void RequireRightOf(const QWidget *widget);

// Told after the rights of any operator changed (the frame closes the windows the operator using
// them may no longer use).
void SetRightsChangedHook(std::function<void()> hook);
void RightsChanged();
