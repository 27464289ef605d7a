#pragma once

#include <QDialog>

#include "ui/records.h"

class QComboBox;
class QPushButton;
class QTableView;

// Products that have no reminder interval yet, of one category or of all ("所有").
ListStatement ProductsWithoutInterval(const QString &category);

// 消费后提醒设置 — picks products that get a reminder interval; stays open for the next one.
class TFormspxhhts : public QDialog {
    Q_OBJECT
  public:
    explicit TFormspxhhts(QWidget *parent = nullptr);
    ~TFormspxhhts() override;
    void Confirm();

    QComboBox *cbCategory = nullptr;
    QTableView *grid = nullptr;
    QPushButton *btnOk = nullptr, *btnBack = nullptr;

  signals:
    void saved();

  private:
    void LoadProducts();
};
