#pragma once
// Builders for the counter's tests: a level, a catalogue, members; another counter selling.

#include <atomic>
#include <thread>

#include <QDate>
#include <QString>

#include "settlement/jffs.h"

class Tdbhouse;

// What the operator typed into the settlement window.
SettlementEntry Entry(PayMethod m, const char *due, const char *cash = "", const char *stored = "",
                      const char *credit = "", const char *voucher = "", const char *mobile = "微信");

// Level 金卡 (services 0.9, products 0.8), the conversion scheme 满1000返50 (every 1000 yuan
// consumed pays 50), service 打蜡 150 (cost 40), product 车蜡 120 (cost 55) kept in stock (10),
// product 贴膜 300 not kept in stock (4) and product 旧蜡 50 kept in stock (5).
void MakeCounterShop(Tdbhouse &db);

struct TestMember {
    QString fykh = QStringLiteral("1001");
    QString fyxm = QStringLiteral("张三");
    QString fydj = QStringLiteral("金卡");
    QString password;  // as typed; stored hashed
    double balance = 0, carry = 0, cumulative = 0;
    bool converts = false;  // scheme 满1000返50 instead of 无优惠
    QString lxdh = QStringLiteral("13900001111"), cphm = QStringLiteral("粤B12345");
    QDate yxrq;  // null: never expires
    bool lost = false;
};
// A member with points 10 (20 ever earned), deposit 500 and a loss-status row. The walk-in card
// "0000" is built in: its row gets the balances, with deposit 5.
void MakeMember(Tdbhouse &db, const TestMember &m);

// Another counter on the shop's database (a connection of its own, in a thread of its own) that
// tops up and sells until it goes out of scope.
class SellingCounter {
  public:
    SellingCounter();
    ~SellingCounter();
    SellingCounter(const SellingCounter &) = delete;
    SellingCounter &operator=(const SellingCounter &) = delete;
    // Operations that went through so far.
    int Written() const { return written_; }

  private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> written_ = 0;
    std::thread thread_;
};
