#pragma once
// 账目核对 — the ledger audit in a window: every member's figures worked out again from the
// history, and the records checked against one another; the differences listed and exported.

#include <QWidget>

#include "data/ledger.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The rows of the list: card, figure, stored, recomputed, difference (where both are amounts) and
// 差异 or 警告.
QList<QStringList> LedgerRows(const LedgerAudit &audit);

class TFormzhhd : public QWidget {
    Q_OBJECT
  public:
    explicit TFormzhhd(QWidget *parent = nullptr);

    QPushButton *btnAudit = nullptr, *btnExport = nullptr, *btnBack = nullptr;
    QLabel *lbSummary = nullptr;
    QTableView *grid = nullptr;

  private:
    void Audit();
    QStandardItemModel *model_ = nullptr;
};
