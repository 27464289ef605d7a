#pragma once
// 用户管理 — the operators who log in: codes, names, three-digit numbers (part of every serial
// they write) and passwords, kept as the login's hashes.

#include <QDialog>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Tdbhouse;

struct OperatorEntry {
    QString original;  // the code of the operator edited; empty for a new one
    QString dm, loginuser, userid;
};

// Why the entry cannot be saved, in the window's order ("请输入用户代号!", … "用户ID不能重复！",
// "用户重复，请重新输入!"), as EntryError on "dm", "loginuser" or "userid".
void CheckOperator(Tdbhouse &db, const OperatorEntry &e);
// Passwords are what the login accepts: 1 to 7 digits ("密码必须为数字值！").
bool OperatorPasswordValid(const QString &password);
// Saves the operator in one transaction: a new one needs a password; for an existing one an
// empty password keeps the stored one; a changed code takes its rights along.
void SaveOperator(Tdbhouse &db, const OperatorEntry &e, const QString &password);
// Deletes the operator with its rights in one transaction. Refused for the last operator,
// admin, and the last operator holding the rights window.
void DeleteOperator(Tdbhouse &db, const QString &dm);
// Checks the old password against the stored hash; "原密码输入不对！" when it does not match.
void ChangeOperatorPassword(Tdbhouse &db, const QString &dm, const QString &old, const QString &fresh);
void RenameOperator(Tdbhouse &db, const QString &dm, const QString &name);

// 密码录入框 — old password, new password and its repetition.
class Tmmlr1_fm : public QDialog {
    Q_OBJECT
  public:
    explicit Tmmlr1_fm(QWidget *parent = nullptr);
    QLineEdit *edOld = nullptr, *edNew = nullptr, *edRepeat = nullptr;
    QPushButton *btnOk = nullptr;
    QString oldPassword, newPassword;  // set when 确定 passed its checks

  private:
    void Confirm();
};

// 修改操作员姓名
class TFormxgxm : public QDialog {
    Q_OBJECT
  public:
    TFormxgxm(const QString &name, QWidget *parent = nullptr);
    QLineEdit *edName = nullptr;
};

class Tuserfm : public QWidget {
    Q_OBJECT
  public:
    explicit Tuserfm(QWidget *parent = nullptr);
    ~Tuserfm() override;

    QPushButton *btnAdd = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnCancel = nullptr,
                *btnSave = nullptr, *btnPassword = nullptr, *btnBack = nullptr, *btnRename = nullptr;
    QLineEdit *edCode = nullptr, *edName = nullptr, *edId = nullptr;
    QTableView *grid = nullptr;

  private:
    enum class Mode { Browse, Adding, Editing };
    void Load(const QString &current = {});
    void ShowCurrent();
    void SetMode(Mode mode);
    void Edit();
    void Save();
    void Delete();
    void ChangePassword();
    void Rename();
    QString Current(const char *field) const;
    Mode mode_ = Mode::Browse;
};
