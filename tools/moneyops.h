#pragma once
// Random money operations made through the program's own operation functions, for the crash,
// concurrency and audit runs: issue, top-up, count top-up, consumption, reversal, count use and
// its reversal, redemption and its undo, points changed by hand, loss with re-issue, return.

#include <functional>
#include <random>

#include <QString>
#include <QStringList>

#include "settlement/jffs.h"

struct MoneyOp {
    QString kind;     // "办卡", "充值", …
    QString card;     // the card it served
    QString key;      // the serial it wrote, the card it made, or the row it took back
    QString refusal;  // the message of a refusal (nothing written); empty when it went through
};

class MoneyOps {
  public:
    // Works on the shop's cards, or only on `cards` when given; new card numbers start with `tag`.
    MoneyOps(Tdbhouse &db, quint32 seed, const QString &tag, const QStringList &cards = {});

    // Every kind; those that change which cards exist (issue, re-issue, return) come last.
    static const QStringList &Kinds();
    static const QStringList &KindsKeepingCards();

    // Runs one operation of `kind` on a random card; `before` runs once its work rows are entered,
    // just before the operation writes. Refusals come back in MoneyOp::refusal; failures throw
    // DbError.
    MoneyOp Run(const QString &kind, const std::function<void(const MoneyOp &)> &before = {});

    // A fingerprint of everything money operations write (row counts and sums), to tell a database
    // an operation left untouched from one it changed.
    static QString Fingerprint(Tdbhouse &db);
    // Whether a completed operation's own rows are in the database.
    static bool Present(Tdbhouse &db, const MoneyOp &op);

  private:
    int Uniform(int lo, int hi);
    QString PickCard();
    QString PickRow(const QString &sql);
    MoneyOp Settle(MoneyOp op, SettlementKind kind, double due,
                   const std::function<void(const MoneyOp &)> &before, const SettlementOperation &writes);
    MoneyOp Issue(MoneyOp op, const std::function<void(const MoneyOp &)> &before);
    MoneyOp Purchase(MoneyOp op, bool reversal, const std::function<void(const MoneyOp &)> &before);
    MoneyOp Counts(MoneyOp op, bool reversal, const std::function<void(const MoneyOp &)> &before);
    MoneyOp Redeem(MoneyOp op, bool undo, const std::function<void(const MoneyOp &)> &before);
    MoneyOp EditPoints(MoneyOp op, const std::function<void(const MoneyOp &)> &before);
    MoneyOp Reissue(MoneyOp op, const std::function<void(const MoneyOp &)> &before);

    Tdbhouse &db_;
    std::mt19937 rng_;
    QString tag_;
    QStringList cards_;
    int made_ = 0;
};
