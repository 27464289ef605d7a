#pragma once

#include <QDialog>

class QPushButton;
class TQuery;

// 会员信息查询 — read-only view of the member under the list's cursor
class TFormhyxxcx : public QDialog {
    Q_OBJECT
  public:
    TFormhyxxcx(const TQuery &member, QWidget *parent = nullptr);
    QPushButton *btnBack = nullptr;
};
