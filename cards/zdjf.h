#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// 指定积分 — the points threshold of the "members with at least N points" export
class TFormzdjf : public QDialog {
    Q_OBJECT
  public:
    explicit TFormzdjf(QWidget *parent = nullptr);
    double Points() const { return points_; }
    QLineEdit *edPoints = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  private:
    void Confirm();
    double points_ = 0;
};
