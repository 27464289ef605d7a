#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;

// Deletes every level of that name; members keep the name they carry.
void DeleteLevel(Tdbhouse &db, const QString &jbmc);
// Deletes one scheme row; members keep the name they carry.
void DeleteScheme(Tdbhouse &db, int iid);

// 会员设置信息 — member levels and discount schemes
class TFormfyksz : public QWidget {
    Q_OBJECT
  public:
    explicit TFormfyksz(QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;  // levels
    QTableView *DBGrid2 = nullptr;  // schemes
    QPushButton *btnLevelAdd = nullptr, *btnLevelEdit = nullptr, *btnLevelDelete = nullptr,
                *btnBack = nullptr;
    QPushButton *btnSchemeAdd = nullptr, *btnSchemeEdit = nullptr, *btnSchemeDelete = nullptr;

    void OpenLevels();
    void OpenSchemes();

  private:
    QWidget *BuildLevelGroup();
    QWidget *BuildSchemeGroup();
    void OnLevelAdd();
    void OnLevelEdit();
    void OnLevelDelete();
    void OnSchemeAdd();
    void OnSchemeEdit();
    void OnSchemeDelete();
};
