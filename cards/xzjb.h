#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class Tdbhouse;

// A member level: discount factors of services and products and a points range.
struct Level {
    QString jbmc;
    double fwzk = 1, cpzk = 1, jfstart = 0, jfend = 0;
};

// Saves by name: updates the level of that name, or adds one. True when it was an update.
bool SaveLevel(Tdbhouse &db, const Level &level);

// 会员级别设置 — member level editor
class TFormxzjb : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzjb(QWidget *parent = nullptr);
    void Fill(const Level &level);

    QLineEdit *jbmc = nullptr, *fwzk = nullptr, *cpzk = nullptr, *jfstart = nullptr, *jfend = nullptr;
    QPushButton *btnSave = nullptr, *btnBack = nullptr;

  signals:
    void saved();

  private:
    void OnSave();
    Level Read();
    void Clear();
};
