#pragma once

#include <QDialog>

class QPushButton;
class QTableView;
class TQuery;

// 会员卡信息 — member picker over a list its caller has opened
class TFormhykxx : public QDialog {
    Q_OBJECT
  public:
    TFormhykxx(TQuery &members, QWidget *parent = nullptr);
    // The chosen row of the caller's query, or -1 when the picker was left with "返回".
    int ChosenRow() const { return chosen_; }
    QTableView *DBGrid1 = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  private:
    void Choose();
    int chosen_ = -1;
};
