#pragma once
// Points redemption: goods of the redemption catalogue held in the work table fy_jfdhlsb until
// the save writes the points, the stock and the stored rows.

#include <QString>

class TQuery;
class Tdbhouse;

// The member's points less what the card's work rows hold.
double PointsLeft(Tdbhouse &db, const QString &fykh);
// Opens `q` on the catalogue (spmc, kcsl less the units held, dhjf) whose name or initials start
// with `text`, in iid order.
void OpenRedemptionGoods(TQuery &q, const QString &text);

// Holds one unit of `spmc` for the card (a second unit merges into its row). Returns the refusal to
// show when the points left do not cover it, empty when held.
QString SelectRedemption(Tdbhouse &db, const QString &fykh, const QString &fyxm, const QString &spmc);
// The card's work rows of `spmc` go.
void RemoveRedemption(Tdbhouse &db, const QString &fykh, const QString &spmc);
// One transaction: the points checked again, the member's points and the catalogue stock reduced
// (stock may go below zero), the rows stored, the work rows emptied. Throws DbError, or
// std::runtime_error with the refusal to show; false when nothing was held.
bool SaveRedemption(Tdbhouse &db, const QString &fykh);
// One transaction: the stored row `iid` deleted, its points and stock given back.
void UndoRedemption(Tdbhouse &db, int iid);
