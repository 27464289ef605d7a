#include "stats/criteria.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/convert.h"
#include "data/dbware.h"
#include "ui/entry.h"

QComboBox *ChoiceBox(const QString &sql, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(kSearchTextLength);
    box->setMinimumWidth(100);
    TQuery &q = dbhouse->qcx;
    q.Open(sql);
    for (q.First(); !q.Eof(); q.Next()) box->addItem(q.Value(q.RecNo(), 0).toString());
    q.Close();
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QString Criterion(const QComboBox *box) {
    return box->currentText().trimmed();
}

QLabel *StatusPanel(const QString &text, QWidget *parent) {
    auto *panel = new QLabel(text, parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(110);
    return panel;
}

QWidget *ProductCaption(QWidget *parent) {
    auto *caption = new QWidget(parent);
    auto *lines = new QVBoxLayout(caption);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(new QLabel(QStringLiteral("商品名称"), caption));
    lines->addWidget(new QLabel(QStringLiteral("或拼音"), caption));
    return caption;
}

QGroupBox *CriteriaFrame(const QList<QList<QWidget *>> &rows, QWidget *parent) {
    auto *frame = new QGroupBox(QStringLiteral("查询条件"), parent);
    auto *column = new QVBoxLayout(frame);
    for (const QList<QWidget *> &widgets : rows) {
        auto *row = new QHBoxLayout;
        for (QWidget *w : widgets) {
            w->setParent(frame);
            row->addWidget(w);
        }
        row->addStretch();
        column->addLayout(row);
    }
    return frame;
}

QList<GridColumn> GridColumnsOf(const QList<ListField> &fields) {
    QList<GridColumn> columns;
    for (const ListField &f : fields)
        columns << GridColumn{QString::fromLatin1(f.name), QString::fromUtf8(f.title), f.width};
    return columns;
}

ListReport ReportOf(const QString &title, const QList<ListField> &fields, const TQuery &list) {
    ListReport report;
    report.title = title;
    for (const ListField &f : fields)
        report.columns << ReportColumn{QString::fromUtf8(f.title), f.number, f.summed};
    for (int r = 0; r < list.RecordCount(); ++r) {
        QStringList cells;
        for (const ListField &f : fields) {
            const QVariant v = list.Value(r, QString::fromLatin1(f.name));
            cells << (f.number ? FormatGeneral(v.toDouble()) : v.toString());
        }
        report.rows << cells;
    }
    return report;
}
