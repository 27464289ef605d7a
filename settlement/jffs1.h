#pragma once

#include "settlement/jffs.h"

// 收费窗体 — payment for a count-card top-up
class TFormjffs1 : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffs1(QWidget *parent = nullptr) : TFormjffs(SettlementKind::CountTopUp, parent) {}
};
