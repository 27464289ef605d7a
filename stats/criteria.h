#pragma once
// What the statistics windows share: criteria boxes filled from the tables, sunken status
// panels, a framed row of criteria.

#include <QList>
#include <QString>

#include "ui/grid.h"
#include "ui/listreport.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;
class TQuery;

// An editable drop-down of the first column of `sql`'s rows, with nothing chosen.
QComboBox *ChoiceBox(const QString &sql, QWidget *parent);
// The box's text with the spaces around it taken off (a blank box is no criterion).
QString Criterion(const QComboBox *box);

// A sunken panel of a status line.
QLabel *StatusPanel(const QString &text, QWidget *parent);

// The caption of a product box in two lines, "商品名称" over "或拼音".
QWidget *ProductCaption(QWidget *parent);

// The frame "查询条件" holding the criteria in one or more rows, each row pushed to the left.
QGroupBox *CriteriaFrame(const QList<QList<QWidget *>> &rows, QWidget *parent);

// A column shown in a grid and printed in a report.
struct ListField {
    const char *name, *title;
    int width;
    bool number, summed;
};
QList<GridColumn> GridColumnsOf(const QList<ListField> &fields);
// The report over every row of an opened list: numbers in general form, summed columns summed.
ListReport ReportOf(const QString &title, const QList<ListField> &fields, const TQuery &list);
