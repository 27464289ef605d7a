#pragma once
// Operator rights: which menu entries an operator may open (yhqxb), granting and revoking them,
// and the one check every path to a window goes through.

#include <QString>

#include "ui/rightcheck.h"

class Tdbhouse;

// The entry of the rights window: some operator must always hold it.
inline const QString kRightsEntry = QStringLiteral("s_czysqgl");

// Entries open to everyone: the help menu.
bool NeedsNoRight(const QString &entry);
// The one check before a window of a menu entry opens, whichever menu, button or window opens
// it: whether the logged-in operator holds the right now. Says "您没有此操作权限" when not.
bool MayOpen(const QString &entry);

// Grants main function `main` with its sub-function `sub`, or with all its sub-functions when
// `sub` is empty; one transaction, each right held once. Refusals throw EntryError:
// "代号不能为空！" (field "dm").
void GrantRights(Tdbhouse &db, const QString &code, const QString &main, const QString &sub);
// Every main function and sub-function, in place of what the operator held; one transaction.
void GrantAllRights(Tdbhouse &db, const QString &code);
// Refused for an empty code, for admin ("超级用户不能修改!"), and when the operator is the last
// one holding the rights window ("…不能撤消！").
void RevokeRight(Tdbhouse &db, const QString &code, const QString &funcename);
void RevokeAllRights(Tdbhouse &db, const QString &code);
// Whether `code` is the only operator holding the rights window.
bool LastRightsHolder(Tdbhouse &db, const QString &code);
