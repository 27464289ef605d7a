#pragma once
// 会员余次数统计 — the uses left on count cards, per member and service or per service.

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class TQuery;

// Services by name prefix; with `perMember` one row per card and service, else per service.
// Columns fykh, fyxm (per member), fwmc, expr1001 (uses left).
void OpenRemainingCounts(TQuery &list, const QString &service, bool perMember);

class TFormcstj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormcstj(QWidget *parent = nullptr);
    ~TFormcstj() override;

    QLineEdit *edService = nullptr;
    QToolButton *btnPick = nullptr;
    QRadioButton *rbPerMember = nullptr, *rbPerService = nullptr;
    QPushButton *btnQuery = nullptr, *btnExport = nullptr;
    QTableView *DBGrid1 = nullptr;

  private:
    void PickService();
    void ShowColumns();
};
