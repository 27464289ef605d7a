#pragma once
// Stored pinyin initials brought up to the way the pinyin routine reads names now.

#include <functional>

class Tdbhouse;

// Recomputes the pyzjh of every row of every table that holds one from the row's name, in one
// transaction (joining the caller's, as an upgrade step's), and returns the number of rows
// changed. Employees and redemption goods may carry initials typed by hand: there only a value
// equal to the character-by-character reading of the name, which the program wrote itself, is
// recomputed. Throws DbError; nothing is changed then. `progress` is told the share done (0–1)
// after each table.
int RecomputePinyinInitials(Tdbhouse &db, const std::function<void(double)> &progress = {});
