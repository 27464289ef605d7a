#pragma once
// 操作员日志查询 — who logged in when, over a range of days.

#include <QDate>
#include <QWidget>

class DateRangeBox;
class QPushButton;
class QTableView;
class TQuery;

// The logins of the days from–to in login order.
void OpenOperatorLog(TQuery &list, const QDate &from, const QDate &to);

class TFormrzcx : public QWidget {
    Q_OBJECT
  public:
    explicit TFormrzcx(QWidget *parent = nullptr);
    ~TFormrzcx() override;

    DateRangeBox *range = nullptr;
    QPushButton *btnQuery = nullptr, *btnBack = nullptr;
    QTableView *grid = nullptr;

  private:
    void Query();
};
