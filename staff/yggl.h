#pragma once

#include <QWidget>

class QPushButton;
class QTableView;

// 员工管理 — the employees who serve the customers.
class TFormyggl : public QWidget {
    Q_OBJECT
  public:
    explicit TFormyggl(QWidget *parent = nullptr);
    ~TFormyggl() override;

    QPushButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QTableView *grid = nullptr;

    void Add();
    void Modify();
    void Delete();

  private:
    void Load();
};
