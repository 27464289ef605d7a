#pragma once
// 导入资料信息 — members and products from workbooks laid out like the sample workbooks. Every
// row is read and checked first; nothing is written unless all rows pass, and then everything
// in one transaction.

#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class Tdbhouse;

enum class MemberImport { Replace, Append };
enum class SampleWorkbook { Members, Products };

struct ImportReport {
    int added = 0;
    int replaced = 0;    // members whose card was there before a replacing import; products updated
    int blank = 0;       // fully blank rows passed over
    QStringList errors;  // "第N行：…"; when any, nothing was written
    QString safetyCopy;  // the copy written before a replacing import cleared the members
};

// What a replacing import deletes: every member but the walk-in card, with their money.
struct MembersHeld {
    int members = 0;
    double balance = 0, uses = 0, points = 0;
};
MembersHeld MembersBeforeClearing(Tdbhouse &db);

// Told how far an import is: `done` of `total` steps (hashing passwords, then writing rows).
using ImportProgress = std::function<void(int done, int total)>;

// Members from the first sheet of `path`. A file that is no workbook, or lacks a required
// column, is refused (EntryError); row errors come back in the report with nothing written.
// Replacing clears every member but the walk-in card (with their count balances, loss rows and
// due events) inside the same transaction.
ImportReport ImportMembers(Tdbhouse &db, const QString &path, MemberImport mode,
                           const ImportProgress &progress = {});
// Whether the workbook's header row is laid out for products (it names 商品名称) rather than members.
bool NamesProducts(const QString &path);
// Products: a name already in the catalogue is updated, a new one added; the category must exist.
ImportReport ImportProducts(Tdbhouse &db, const QString &path, const ImportProgress &progress = {});

// Writes the sample workbook (headers and example rows) to `path`: .xlsx when the name ends so,
// else .xls. False when it could not be written.
bool WriteSampleWorkbook(SampleWorkbook kind, const QString &path);
// The sample's path in the program folder's "excel" folder, written there when missing.
QString SampleWorkbookPath(SampleWorkbook kind);

class TFormdyzl : public QWidget {
    Q_OBJECT
  public:
    explicit TFormdyzl(QWidget *parent = nullptr);

    QLineEdit *edFile = nullptr;
    QPushButton *btnFile = nullptr;
    QRadioButton *rbReplace = nullptr, *rbAppend = nullptr;
    QPushButton *btnMembers = nullptr, *btnProducts = nullptr, *btnMemberSample = nullptr,
                *btnProductSample = nullptr, *btnBack = nullptr;
    QProgressBar *pbProgress = nullptr;
    QPlainTextEdit *mmReport = nullptr;

  private:
    bool ChooseFile();
    void Import(bool members);
};
