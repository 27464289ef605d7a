#pragma once
// What the card operations share: a member's row and the money-in record of fy_czb.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

#include <QList>

class QBoxLayout;
class QWidget;
class Tdbhouse;
class TQuery;
struct Payment;

// The member a counter window serves and hands on to the next window: loaded once from the
// member's row, with the level's discounts.
struct Buyer {
    // Braced, so that designated initialisers may leave any of them out.
    QString fykh{}, fyxm{}, fydj{}, cphm{}, ppxh{}, yhfs{};
    double fyjf = 0, kxhje = 0;
    double cpzk = 1, fwzk = 1;  // the level's product and service discounts
};
// The buyer of one row of a query over fy_khkhb, without the level's discounts.
Buyer BuyerOfRow(const TQuery &q, int row);
// The level's discounts: an empty or missing one counts as 1.
void ReadLevelDiscounts(Tdbhouse &db, Buyer &buyer);

// The member fields that the money-in operations copy.
struct MemberRow {
    QString fykh, fyxm, fydj, yhfs, yhfssm, cphm, ppxh;
    double kxhje = 0;
    double ycs = 0;
};

// The member of one row of a query over fy_khkhb.
MemberRow MemberOfRow(const TQuery &q, int row);
// The member as stored now; throws DbError when the card does not exist.
MemberRow ReadMember(Tdbhouse &db, const QString &fykh, const QString &operation);

// One row of fy_czb. jylsh, fkfs and ckje come from the payment; jfrq/jfsj/czy are today, now
// and the current operator. Amounts are written in cents.
struct MoneyIn {
    MemberRow member;
    double kxhje = 0;  // credited to the spendable balance
    QString bzsm;
    QString ckbz;  // "办卡充值", "储值卡充值" or "计次充值"
    double yye = 0, xye = 0;
};
void WriteMoneyIn(Tdbhouse &db, const MoneyIn &in, const Payment &payment);

// A change of a card's counts or points that no other row records (fy_bdjlb): counts sold, points
// typed at issue or by hand, what a returned card forfeits. Written in the operation's transaction
// at the current moment by the current operator.
struct CardChange {
    QString jylsh{}, fykh{}, fyxm{}, fydj{};
    QString fwmc{};  // the service whose counts change; empty for points
    double bdsl = 0, bdje = 0;
    QString lb{};  // 办卡, 计次充值, 修改会员 or 退卡
};
void WriteCardChange(Tdbhouse &db, const CardChange &c);
// The counts in the sale basket (fy_csxhxmb) of card `c.fykh`, each as a change of `c.lb`.
void WriteBasketCounts(Tdbhouse &db, const CardChange &c);

// A card number with blanks before or after it looks like another one everywhere: refused
// (EntryError on `field`).
void RefuseBlanksAroundCard(const QString &fykh, const QString &field);

// The rows of a card's history: its own, and those of the numbers it replaced up to the day each
// was re-issued (a freed number may be issued again to another member). `condition` compares
// fykh and the date column `dateColumn`; `params` bind it.
struct CardHistory {
    QString condition;
    QList<std::pair<QString, QVariant>> params;
};
CardHistory CardHistoryOf(Tdbhouse &db, const QString &fykh, const QString &dateColumn);

// The walk-in customer's card: no password, no count check, no balance or points kept.
inline const QString kWalkInCard = QStringLiteral("0000");
// Whether `typed` is the member's password (an empty stored password asks for none).
bool MemberPasswordMatches(Tdbhouse &db, const QString &fykh, const QString &typed);
// The walk-in card is a built-in row: editing, loss, re-issue and return refuse it (throws
// EntryError "系统默认数据,不能修改！").
void RefuseWalkInCard(const QString &fykh);

// A lost card is refused by the top-ups, card return and consumption.
bool IsCardLost(Tdbhouse &db, const QString &fykh);

// Built-in level and scheme that every database has; they cannot be edited or deleted here.
bool IsReservedLevel(const QString &jbmc);
bool IsReservedScheme(const QString &yhmc);
QString ReservedMessage();

// The red line under the loss, re-issue and return dialogs: they are modal over the member list.
void AddReturnFirstHint(QBoxLayout *layout, QWidget *parent);
