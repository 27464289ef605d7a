#pragma once
// Operator rights: which menu entries an operator may open (yhqxb).

#include <QString>

class Tdbhouse;

// Whether operator `op` holds the right to the menu entry `entry` (its internal name).
bool HoldsRight(Tdbhouse &db, const QString &op, const QString &entry);
