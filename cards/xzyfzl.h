#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class Tdbhouse;

// A discount scheme as typed: the kind chosen and the panel's fields.
struct SchemeInput {
    QString yhmc;
    QString kind;  // "存款优惠" or "消费金额转现金"
    QString factor = QStringLiteral("1"), threshold = QStringLiteral("0"), amount = QStringLiteral("0");
};

// The stored row of a scheme.
struct SchemeRow {
    QString yhzl, yhsm;
    double ckyhl = 1, ljxhje = 0, zhje = 0;
};

// The row a validated input stores: a deposit factor of exactly 1 is kept as the kind "无优惠";
// the description repeats the numbers as typed. False when a number does not parse.
bool SchemeRowFrom(const SchemeInput &in, SchemeRow *row);
// Saves by name: updates the scheme of that name, or adds one.
void SaveScheme(Tdbhouse &db, const QString &yhmc, const SchemeRow &row);

// 优惠信息 — discount scheme editor
class TFormxzyfzl : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzyfzl(QWidget *parent = nullptr);
    // Fills the editor from a stored scheme.
    void Fill(const QString &yhmc, const QString &yhzl, double ckyhl, double ljxhje, double zhje);

    QLineEdit *yhmc = nullptr;
    QComboBox *yhzl = nullptr;
    QWidget *depositPanel = nullptr, *conversionPanel = nullptr;
    QLineEdit *ckyhl = nullptr, *ljxhje = nullptr, *zhje = nullptr;
    QPushButton *btnSave = nullptr, *btnBack = nullptr;

  signals:
    void saved();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void ShowPanel();
    bool IsDeposit() const;
    // Refuses (EntryError) a kind, name or figure the scheme cannot be saved with.
    void Check();
    void OnSave();
};
