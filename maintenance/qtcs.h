#pragma once
// 其它参数设置 — the shop parameters of fy_qtcsb (low-balance reminder, points rate, receipt
// texts) and this machine's SMS settings.

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// Reads the parameter row into ShopParams and mirrors the points settings into the settings
// object (strjfz, stryjezjf), as at start-up.
void LoadShopParams(Tdbhouse &db);

// Each save writes the one parameter row (inserting it first when the file has none), in one
// transaction, then reloads the parameters. Refusals throw EntryError on the field named.
void SaveReminderAmount(Tdbhouse &db, const QString &dyetx);  // "dyetx"
void SavePointsRate(Tdbhouse &db, const QString &dxhjezjf);   // "dxhjezjf": a whole number ≥ 1
struct ReceiptSettings {
    QString dleft, strgsmc, strgsdz, strgsdh, strqtxx, dyfs;
};
void SaveReceiptSettings(Tdbhouse &db, const ReceiptSettings &r);
// This counter's voucher paper ("voucherpaper": "B5", "80" or "58"), written to the settings file.
void SaveVoucherPaper(const QString &paper);
// The serial port of the modem: a port number or a device path ("icom"); written to the
// settings file, used from the next start.
void SaveSmsPort(const QString &icom);

// How many of the newest automatic backups are kept ("strbakfs", 1 to 1000), besides one a month
// for a year.
void SaveBackupsKept(const QString &count);

class TFormqtcs : public QWidget {
    Q_OBJECT
  public:
    explicit TFormqtcs(QWidget *parent = nullptr);

    QLineEdit *edReminder = nullptr, *edPointsRate = nullptr;
    QLineEdit *edMargin = nullptr, *edName = nullptr, *edAddress = nullptr, *edPhone = nullptr,
              *edOther = nullptr, *edCopies = nullptr;
    QComboBox *cbPaper = nullptr;
    QCheckBox *cbSms = nullptr;
    QLineEdit *edPort = nullptr, *edSignature = nullptr, *edBackupsKept = nullptr;
    QPushButton *btnSaveReminder = nullptr, *btnSavePoints = nullptr, *btnSaveReceipt = nullptr,
                *btnSavePort = nullptr, *btnSaveSignature = nullptr, *btnSaveBackups = nullptr,
                *btnBack = nullptr;

  private:
    void Fill();
};
