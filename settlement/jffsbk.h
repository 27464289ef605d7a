#pragma once

#include "settlement/jffs.h"

// 收费窗体 — payment for a card issue
class TFormjffsbk : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffsbk(QWidget *parent = nullptr) : TFormjffs(SettlementKind::CardIssue, parent) {}
};
