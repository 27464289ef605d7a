#pragma once
// The ledger audit: every member's figures worked out again from the history rows, and the
// history rows checked against one another.
//
// A card's history is the rows of its number since its life there began (its issue, its import,
// or the re-issue that gave it the number), and before a re-issue the rows of the number it
// replaced, back to that number's own beginning. Figures that no history row explains (an import,
// a database kept before the audit existed, an initialization that cleared history) are written
// as opening rows of fy_bdjlb, so that from then on every change must be explained.

#include <QDateTime>
#include <QList>
#include <QString>

class Tdbhouse;

struct LedgerFinding {
    QString card;    // the member's card, or the card a record names
    QString figure;  // which figure or record, as the window shows it
    QString stored, recomputed;
    bool warning = false;  // worth a look, but the books still add up
};

struct LedgerAudit {
    int members = 0;
    QList<LedgerFinding> findings;
    int Differences() const;
    int Warnings() const;
};

// Runs on one consistent view of the database; counters may go on writing meanwhile. Work rows
// (baskets, count sales, redemptions) left in the shared tables are listed as warnings.
LedgerAudit AuditLedger(Tdbhouse &db);

// "核对会员N位，差异M处，警告K处".
QString LedgerSummary(const LedgerAudit &audit);

// Takes every member's figures as they stand as the opening of the record: whatever the history
// does not explain is written as an opening row of `reason`, at the current moment. Runs inside
// the caller's transaction. Returns the number of rows written.
int WriteLedgerOpening(Tdbhouse &db, const QString &reason);

// The figures the audit takes as they stood rather than from the history: opening rows of imports
// (导入), initializations (初始化), upgrades (核对期初) and deleted history (清除) written at or after
// `since` (all when invalid), by reason and kind (余额, 积分, 次数 of a service, ...), with the cards they
// cover.
struct LedgerOpeningTotal {
    QString reason, kind;
    int cards = 0;
    double total = 0;
};
QList<LedgerOpeningTotal> LedgerOpenings(Tdbhouse &db, const QDateTime &since = {});

// Marks the moment the audit began on a file kept by older programs, or began again after an
// initialization cleared history (with an empty row of 核对期初): records older than that are not
// checked against one another.
void MarkAuditStart(Tdbhouse &db);
// Stock: each stock-tracked product holds what its opening rows (库存, no card), purchases and
// returns, sales and reversals give it. Where a product's stock was set otherwise (a product saved
// by hand 修改商品, an import, an initialization that deleted history, an upgrade), the difference
// is written as an opening row of `reason` (for `product`, or for every product when empty).
// Runs inside the caller's transaction; returns the number of rows written.
int WriteStockOpenings(Tdbhouse &db, const QString &reason, const QString &product = {});

// Opening rows are written only with a marker row (no card, no kind) of their reason at their
// moment; the audit finds any other.
void MarkOpenings(Tdbhouse &db, const QString &reason, const QDateTime &moment);
// Writes the markers that opening rows of older programs lack; returns how many.
int MarkOldOpenings(Tdbhouse &db);
// That moment; invalid when the audit holds every record since the database was made.
QDateTime AuditStart(Tdbhouse &db);

// The moment the record of count and points changes began; invalid when it holds every change
// since the database was made.
QDateTime ChangeRecordStart(Tdbhouse &db);
