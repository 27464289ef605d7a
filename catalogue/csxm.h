#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

// 次数项目 — service picker: the products of the category "服务类"
class TFormcsxm : public QDialog {
    Q_OBJECT
  public:
    explicit TFormcsxm(QWidget *parent = nullptr);
    ~TFormcsxm() override;
    // The service under the cursor when the picker closed, however it was closed (empty when
    // there are no services).
    QString Service() const { return spmc_; }
    QString Category() const { return sslb_; }

    QTableView *DBGrid1 = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  protected:
    void done(int result) override;

  private:
    QString spmc_, sslb_;
};
