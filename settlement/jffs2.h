#pragma once

#include "settlement/jffs.h"

// 收费窗体 — payment for a stored-value top-up
class TFormjffs2 : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffs2(QWidget *parent = nullptr) : TFormjffs(SettlementKind::StoredValueTopUp, parent) {}
};
