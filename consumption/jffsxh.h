#pragma once

#include "consumption/jffs.h"

// 收费窗体 — payment of a member consumption
class TFormjffsxh : public TFormjffs {
    Q_OBJECT
  public:
    explicit TFormjffsxh(QWidget *parent = nullptr);
    // Prints the consumption voucher when the operator asks for it after the payment.
    void SetVoucherPrinter(std::function<void(const Payment &)> print) { printVoucher_ = std::move(print); }

  protected:
    void AfterCommit(const Payment &payment) override;

  private:
    std::function<void(const Payment &)> printVoucher_;
};
