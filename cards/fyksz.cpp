/*
 * Settings window for member levels (fy_zzszb, shown through qfydj) and discount schemes
 * (fy_yhfsszb, through qyhzl), each with its own grid and add, edit and delete buttons. The add
 * and edit editors are modal; their saved signal reopens the matching query, so the grid refreshes
 * only on an actual save. Deletes run directly on qdel after a confirmation and then reopen the
 * query. Names that IsReservedLevel or IsReservedScheme accept can be neither edited nor deleted.
 */
#include "cards/fyksz.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "cards/xzjb.h"
#include "cards/xzyfzl.h"
#include "data/dbware.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/grid.h"
#include "ui/messages.h"

// Matches by name, so every level row carrying that name goes.
void DeleteLevel(Tdbhouse &db, const QString &jbmc) {
    db.qdel.ExecSQL(QStringLiteral("delete from fy_zzszb where jbmc= :jbmc"), {{"jbmc", jbmc}});
}

// Matches by iid, so exactly the one scheme row selected goes.
void DeleteScheme(Tdbhouse &db, int iid) {
    db.qdel.ExecSQL(QStringLiteral("delete from fy_yhfsszb where iid= :iid"), {{"iid", iid}});
}

// ---------------------------------------------------------------------------------------------

TFormfyksz::TFormfyksz(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("会员设置信息"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildLevelGroup());
    layout->addWidget(BuildSchemeGroup());
    OpenLevels();
    OpenSchemes();
    resize(760, 560);
}

QWidget *TFormfyksz::BuildLevelGroup() {
    auto *group = new QGroupBox(QStringLiteral("会员等级设置"), this);
    btnLevelAdd = new QPushButton(QStringLiteral("添加"), group);
    btnLevelEdit = new QPushButton(QStringLiteral("修改"), group);
    btnLevelDelete = new QPushButton(QStringLiteral("删除"), group);
    btnBack = new QPushButton(QStringLiteral("返回"), group);
    DBGrid1 = new QTableView(group);
    // Only these five level fields are shown; the editor is filled from the same five.
    BindGrid(DBGrid1, dbhouse->qfydj,
             {{"jbmc", QStringLiteral("会员卡级别"), 140},
              {"fwzk", QStringLiteral("服务折扣")},
              {"cpzk", QStringLiteral("产品折扣")},
              {"jfstart", QStringLiteral("积分区间上")},
              {"jfend", QStringLiteral("积分区间下")}});
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnLevelAdd, btnLevelEdit, btnLevelDelete, btnBack}) buttons->addWidget(b);
    buttons->addStretch();
    auto *v = new QVBoxLayout(group);
    v->addLayout(buttons);
    v->addWidget(DBGrid1);
    OnClick(btnLevelAdd, [this] { OnLevelAdd(); });
    OnClick(btnLevelEdit, [this] { OnLevelEdit(); });
    OnClick(btnLevelDelete, [this] { OnLevelDelete(); });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        // Inside the main window's frame the frame closes, and frees this window with it.
        auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        frame ? frame->close() : close();
    });
    return group;
}

QWidget *TFormfyksz::BuildSchemeGroup() {
    auto *group = new QGroupBox(QStringLiteral("优惠方式设置"), this);
    btnSchemeAdd = new QPushButton(QStringLiteral("添加"), group);
    btnSchemeEdit = new QPushButton(QStringLiteral("修改"), group);
    btnSchemeDelete = new QPushButton(QStringLiteral("删除"), group);
    DBGrid2 = new QTableView(group);
    BindGrid(DBGrid2, dbhouse->qyhzl,
             {{"yhmc", QStringLiteral("优惠名称"), 140},
              {"yhzl", QStringLiteral("优惠种类"), 120},
              {"yhsm", QStringLiteral("优惠说明"), 260}});
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnSchemeAdd, btnSchemeEdit, btnSchemeDelete}) buttons->addWidget(b);
    buttons->addStretch();
    auto *v = new QVBoxLayout(group);
    v->addLayout(buttons);
    v->addWidget(DBGrid2);
    OnClick(btnSchemeAdd, [this] { OnSchemeAdd(); });
    OnClick(btnSchemeEdit, [this] { OnSchemeEdit(); });
    OnClick(btnSchemeDelete, [this] { OnSchemeDelete(); });
    return group;
}

void TFormfyksz::OpenLevels() {
    // Both lists are ordered by iid.
    dbhouse->qfydj.Open(QStringLiteral("select * from fy_zzszb order by iid"));
}

void TFormfyksz::OpenSchemes() {
    dbhouse->qyhzl.Open(QStringLiteral("select * from fy_yhfsszb order by iid"));
}

void TFormfyksz::OnLevelAdd() {
    TFormxzjb editor(this);
    // Connected before exec, so a save inside the modal editor reopens the level list at once.
    connect(&editor, &TFormxzjb::saved, this, &TFormfyksz::OpenLevels);
    editor.exec();
}

void TFormfyksz::OnLevelEdit() {
    const int row = CurrentRow(DBGrid1);
    if (row < 0) return;
    const TQuery &q = dbhouse->qfydj;
    const QString name = q.Value(row, QStringLiteral("jbmc")).toString();
    // Reserved levels are refused before the editor opens.
    if (IsReservedLevel(name)) {
        ShowHint(ReservedMessage());
        return;
    }
    TFormxzjb editor(this);
    // The editor is pre-filled from the selected row: name, service discount, product discount and
    // the two ends of the points range.
    editor.Fill({name, q.Value(row, QStringLiteral("fwzk")).toDouble(),
                 q.Value(row, QStringLiteral("cpzk")).toDouble(),
                 q.Value(row, QStringLiteral("jfstart")).toDouble(),
                 q.Value(row, QStringLiteral("jfend")).toDouble()});
    connect(&editor, &TFormxzjb::saved, this, &TFormfyksz::OpenLevels);
    editor.exec();
}

void TFormfyksz::OnLevelDelete() {
    const int row = CurrentRow(DBGrid1);
    if (row < 0) return;
    const QString name = dbhouse->qfydj.Value(row, QStringLiteral("jbmc")).toString();
    if (IsReservedLevel(name)) {
        ShowHint(ReservedMessage());
        return;
    }
    // Answering no leaves the table untouched.
    if (!AskDestructive(QStringLiteral("您确定要删除会员卡级别为：") + name + QStringLiteral("记录吗？")))
        return;
    DeleteLevel(*dbhouse, name);
    // Reopened so the grid drops the deleted level.
    OpenLevels();
}

void TFormfyksz::OnSchemeAdd() {
    TFormxzyfzl editor(this);
    connect(&editor, &TFormxzyfzl::saved, this, &TFormfyksz::OpenSchemes);
    editor.exec();
}

void TFormfyksz::OnSchemeEdit() {
    const int row = CurrentRow(DBGrid2);
    if (row < 0) return;
    const TQuery &q = dbhouse->qyhzl;
    const QString name = q.Value(row, QStringLiteral("yhmc")).toString();
    if (IsReservedScheme(name)) {
        ShowHint(ReservedMessage());
        return;
    }
    TFormxzyfzl editor(this);
    // Fills from ckyhl, ljxhje and zhje as well, fields the scheme grid does not show.
    editor.Fill(name, q.Value(row, QStringLiteral("yhzl")).toString(),
                q.Value(row, QStringLiteral("ckyhl")).toDouble(),
                q.Value(row, QStringLiteral("ljxhje")).toDouble(),
                q.Value(row, QStringLiteral("zhje")).toDouble());
    connect(&editor, &TFormxzyfzl::saved, this, &TFormfyksz::OpenSchemes);
    editor.exec();
}

void TFormfyksz::OnSchemeDelete() {
    const int row = CurrentRow(DBGrid2);
    if (row < 0) return;
    const TQuery &q = dbhouse->qyhzl;
    const QString name = q.Value(row, QStringLiteral("yhmc")).toString();
    // Reserved schemes are refused before the confirmation is asked.
    if (IsReservedScheme(name)) {
        ShowHint(ReservedMessage());
        return;
    }
    if (!AskDestructive(QStringLiteral("您确定要删除优惠名称为：") + name + QStringLiteral("记录吗？")))
        return;
    // Deletes by the row's iid, unlike levels, which are deleted by name.
    DeleteScheme(*dbhouse, q.Value(row, QStringLiteral("iid")).toInt());
    OpenSchemes();
}
