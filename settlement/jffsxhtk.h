#pragma once

#include "settlement/jffs.h"
#include "settlement/jffsxh.h"

// 冲正消费窗体 — payment of a consumption reversal
class TFormjffsxhtk : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffsxhtk(QWidget *parent = nullptr) : TFormjffs(SettlementKind::Reversal, parent) {}
    // The reversal this window settles, with SettleReversal as its operation; nothing is printed.
    void SetReversal(const ConsumptionInput &in) {
        SetMember(in.buyer.fykh, in.buyer.fyxm);
        SetOperation([in](Tdbhouse &db, const Payment &p) { SettleReversal(db, in, p); });
    }
};
