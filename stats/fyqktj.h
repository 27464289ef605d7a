#pragma once
// 会员情况统计 — the members by card, name, join date, scheme and brand, with their report.

#include <QDate>
#include <QString>
#include <QWidget>

#include "ui/listreport.h"

class DateRangeBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TQuery;

struct MemberFilter {
    QString fykh{}, fyxm{};  // by prefix
    QDate from{}, to{};      // the join date
    QString yhfs{}, ppxh{};
};
// Opens the members in card order.
void OpenMemberOverview(TQuery &list, const MemberFilter &f);
// 会员卡统计报表 (A4 landscape) over the opened list, points, consumption, balance and counts summed.
ListReport MemberReport(const TQuery &list);

class TFormfyqktj : public QWidget {
    Q_OBJECT
  public:
    explicit TFormfyqktj(QWidget *parent = nullptr);
    ~TFormfyqktj() override;

    QLineEdit *edCard = nullptr, *edName = nullptr, *edBrand = nullptr;
    DateRangeBox *range = nullptr;
    QComboBox *cbScheme = nullptr;
    QPushButton *btnQuery = nullptr, *btnReport = nullptr, *btnExport = nullptr;
    QTableView *DBGrid1 = nullptr;

  private:
    void Query();
};
