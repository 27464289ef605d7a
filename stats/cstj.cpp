#include "stats/cstj.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/csxm.h"
#include "data/dbware.h"
#include "stats/criteria.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/grid.h"

void OpenRemainingCounts(TQuery &list, const QString &service, bool perMember) {
    const Params params{{"fwmc", LikeLiteral(service) + QStringLiteral("%")}};
    if (perMember)
        list.Open(
            QStringLiteral("select fykh,fyxm,fwmc,sum(kycs) as expr1001 from fy_csxhxmb_bak where fwmc like "
                           ":fwmc escape '\\' group by fykh,fyxm,fwmc order by fykh,fwmc "),
            params);
    else
        list.Open(
            QStringLiteral(
                "select fwmc,sum(kycs) as expr1001 from fy_csxhxmb_bak where fwmc like :fwmc escape '\\' "
                "group by fwmc order by fwmc "),
            params);
}

TFormcstj::TFormcstj(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("会员余次数统计"));
    auto *layout = new QVBoxLayout(this);
    edService = new QLineEdit(this);
    edService->setMaxLength(kSearchTextLength);
    edService->setMaximumWidth(140);
    btnPick = new QToolButton(this);
    btnPick->setText(QStringLiteral(">>>"));
    btnPick->setFocusPolicy(Qt::NoFocus);
    rbPerMember = new QRadioButton(QStringLiteral("含会员卡号统计"), this);
    rbPerService = new QRadioButton(QStringLiteral("否含会员卡号统计"), this);
    rbPerMember->setChecked(true);
    auto *choice = new QButtonGroup(this);
    choice->addButton(rbPerMember);
    choice->addButton(rbPerService);
    btnQuery = DialogButton(QStringLiteral("查询"), this);
    btnExport = DialogButton(QStringLiteral("导出Excel"), this);
    auto *back = DialogButton(QStringLiteral("返回"), this);
    layout->addWidget(CriteriaFrame({{new QLabel(QStringLiteral("次数服务项目")), edService, btnPick,
                                      rbPerMember, rbPerService, btnQuery, btnExport, back}},
                                    this));
    DBGrid1 = new QTableView(this);
    BindGrid(DBGrid1, dbhouse->qcstj,
             {{"fykh", QStringLiteral("会员卡号"), 100},
              {"fyxm", QStringLiteral("会员姓名"), 100},
              {"fwmc", QStringLiteral("服务项目名称"), 160},
              {"expr1001", QStringLiteral("可用次数"), 90}},
             false);
    layout->addWidget(DBGrid1, 1);
    OnClick(btnQuery, [this] {
        OpenRemainingCounts(dbhouse->qcstj, edService->text().trimmed(), rbPerMember->isChecked());
        ShowColumns();
    });
    OnClick(btnExport, [this] {
        if (dbhouse->qcstj.Active() && !dbhouse->qcstj.IsEmpty()) ExportGridToExcelAll(DBGrid1);
    });
    connect(btnPick, &QToolButton::clicked, this, [this] { PickService(); });
    PickOnKey(edService, [this] { PickService(); });
    // Another choice empties the list until the next query.
    connect(choice, &QButtonGroup::buttonClicked, this, [this] {
        dbhouse->qcstj.Close();
        ShowColumns();
    });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    ChainEnter({edService}, [this] { btnQuery->click(); });
    DownIntoGrid(edService, DBGrid1);
    ShowColumns();
    edService->setFocus();
    resize(800, 560);
}

TFormcstj::~TFormcstj() {
    if (dbhouse) dbhouse->qcstj.Close();
}

void TFormcstj::PickService() {
    TFormcsxm picker(this);
    picker.exec();
    if (!picker.Service().isEmpty()) edService->setText(picker.Service());
    edService->setFocus();
}

void TFormcstj::ShowColumns() {
    // Per service the card and name columns are hidden.
    for (int c : {0, 1}) DBGrid1->setColumnHidden(c, rbPerService->isChecked());
}
