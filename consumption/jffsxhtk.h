#pragma once

#include "consumption/jffs.h"

// 冲正消费窗体 — payment of a consumption reversal
class TFormjffsxhtk : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffsxhtk(QWidget *parent = nullptr) : TFormjffs(SettlementKind::Reversal, parent) {}
};
