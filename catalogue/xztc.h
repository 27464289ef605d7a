#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

// 选择套餐 — package chooser for count-card sales.
class TFormxztc : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxztc(QWidget *parent = nullptr);
    ~TFormxztc() override;
    // Shows the chooser modally: the package under the cursor on "选择", or an empty text.
    static QString Choose(QWidget *parent);
    // The package under the cursor of the names list; empty when there are no packages.
    QString Current() const;
    void ShowItemsOfCurrent();

    QTableView *gridNames = nullptr, *gridItems = nullptr;
    QPushButton *btnChoose = nullptr, *btnCancel = nullptr;
};
