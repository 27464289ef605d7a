/*
 * Imports members and products from the first sheet of an Excel workbook, writes the sample
 * workbooks, and provides the window that runs both imports. ReadSheet maps header names to column
 * definitions and converts each cell. ImportMembers and ImportProducts then add their own checks
 * and gather every fault. Nothing is written unless the error list stays empty, and in that case
 * every row goes in inside one transaction. Member passwords are hashed on all cores before that
 * transaction opens. The window disables itself while an import runs and reports the counts, or
 * the errors, afterwards.
 */
#include "maintenance/dyzl.h"

#include <atomic>
#include <cmath>
#include <span>
#include <thread>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "core/passwordhash.h"
#include "core/pinyin.h"
#include "core/workbookreader.h"
#include "data/dbfiles.h"
#include "data/dbware.h"
#include "data/ledger.h"
#include "data/memberdebt.h"
#include "maintenance/xtbf.h"
#include "maintenance/xtcsh.h"
#include "settlement/membercard.h"
#include "ui/entry.h"
#include "ui/excelexport.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"

namespace {
// How a cell's text is converted: Amount must be a number of zero or more, Signed may be negative,
// Date is a full date, and Birthday is a month and day with no year.
enum class Cell { Text, Amount, Signed, Date, Birthday };

// One expected sheet column: the header matched against row 1, the database field it fills, and
// whether a row must fill it.
struct ColumnDef {
    const char *header;
    const char *field;
    bool required;
    Cell kind;
};

// Member columns in sample order; only the card number and name are required, and the order also
// gives the example cells in WriteSampleWorkbook.
const ColumnDef kMemberColumns[] = {
    {"会员卡号", "fykh", true, Cell::Text},
    {"会员姓名", "fyxm", true, Cell::Text},
    {"会员等级", "fydj", false, Cell::Text},
    {"优惠方式", "yhfs", false, Cell::Text},
    {"会员密码", "fymm", false, Cell::Text},
    {"储值金额", "ckje", false, Cell::Amount},
    {"卡内余额", "kxhje", false, Cell::Amount},
    {"会员积分", "fyjf", false, Cell::Amount},
    {"累计消费金额", "ljxhje", false, Cell::Amount},
    {"有效期", "yxrq", false, Cell::Date},
    {"车牌号码", "cphm", false, Cell::Text},
    {"品牌型号", "ppxh", false, Cell::Text},
    {"车辆颜色", "clys", false, Cell::Text},
    {"行驶里程", "xslc", false, Cell::Text},
    {"生日", "csrq", false, Cell::Birthday},
    {"联系电话", "lxdh", false, Cell::Text},
    {"联系地址", "lxdz", false, Cell::Text},
    {"单位职业", "dwzy", false, Cell::Text},
    {"邮箱", "email", false, Cell::Text},
    {"其它信息", "qtxx", false, Cell::Text},
    {"备注", "bzsm", false, Cell::Text},
    {"登记日期", "drq", false, Cell::Date},
};

// Product columns; the name and category are required, and the name is also the key that decides
// between insert and update.
const ColumnDef kProductColumns[] = {
    {"商品名称", "spmc", true, Cell::Text},        {"所属类别", "sslb", true, Cell::Text},
    {"单位", "spdw", false, Cell::Text},           {"预售单价", "xsdj", false, Cell::Amount},
    {"进货单价", "jhdj", false, Cell::Amount},     {"库存数量", "spsl", false, Cell::Signed},
    {"是否参与库存", "sfcykc", false, Cell::Text}, {"提成方式", "tcfs", false, Cell::Text},
    {"提成率", "tcl", false, Cell::Amount},        {"提成金额", "tcje", false, Cell::Amount},
    {"备注", "bzsm", false, Cell::Text},
};

using Row = QHash<QString, QVariant>;

// The converted rows plus what the report needs; lines, rows and filled run in parallel, one entry
// per non-blank sheet row.
struct SheetData {
    QList<int> lines;  // the sheet row number of each row, for the report
    QList<Row> rows;
    QList<QSet<QString>> filled;  // of each row, the fields whose cell holds something
    // Count of wholly blank sheet rows, skipped and reported.
    int blank = 0;
    // Every fault found, each prefixed with its sheet row, accumulated over all checks before
    // anything is written.
    QStringList errors;
};

// "会员卡号*" and "生日(MM-DD)" name the same columns as "会员卡号" and "生日".
QString HeaderName(const QString &text) {
    // For example, " 会员卡号*(必填) " loses everything from the first parenthesis, then the star, and
    // becomes 会员卡号; both half-width and full-width parentheses count.
    QString name = text.trimmed();
    name.remove(QRegularExpression(QStringLiteral("[(（].*$")));
    name.remove(QLatin1Char('*'));
    return name.trimmed();
}

// A date as text, or as the day number a workbook stores (a time of day after the point ignored).
QDate ParseDate(const QString &text) {
    // A cell holding a number is taken as a workbook day serial counted from 1899-12-30: serial 1
    // gives 1899-12-31, and 45725.75 gives the day 45725 days on, the fraction dropped by the
    // cast.
    bool number = false;
    const double serial = text.toDouble(&number);
    if (number)
        return serial >= 1 && serial < 2958466 ? QDate(1899, 12, 30).addDays(qint64(serial)) : QDate();
    // Text dates keep only what comes before the first space or T, so "2026-03-09 14:00" and ISO
    // timestamps both parse by their day part.
    const QString day = text.section(QRegularExpression(QStringLiteral("[ T]")), 0, 0);
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(day, QString::fromLatin1(format));
        if (d.isValid()) return d;
    }
    return {};
}

// A birthday as MM-DD; 02-29 is a birthday too. "3.1" is refused: a workbook keeps 3.10 typed in
// a number cell as 3.1, and small numbers such as 309 are no dates either.
QString ParseBirthday(const QString &text) {
    // Accepts a month then a day separated by -, / or 月 with an optional 日, such as 3-9, 03/09 or
    // 3月9日, or a dot followed by exactly two digits, such as 3.10.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,2})(?:[-/月](\\d{1,2})日?|\\.(\\d{2}))$")).match(text);
    bool number = false;
    const double serial = text.toDouble(&number);
    QDate d;
    if (m.hasMatch())
        d = QDate(2000, m.captured(1).toInt(),
                  (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toInt());
    else if (!number || serial >= 367)
        d = ParseDate(text);
    return d.isValid() ? d.toString(QStringLiteral("MM-dd")) : QString();
}

// The cell converted for its column, or an error text.
QVariant Convert(const ColumnDef &c, const QString &text, QString *error) {
    const QString header = QString::fromUtf8(c.header);
    switch (c.kind) {
        // A null text would be written as SQL NULL; members and products keep empty texts.
        case Cell::Text:
            // An absent column gives a null QString, which becomes an empty text here.
            return text.isNull() ? QStringLiteral("") : text;
        case Cell::Amount:
        case Cell::Signed: {
            // An empty amount counts as 0, so optional amounts may be left blank.
            if (text.isEmpty()) return 0.0;
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (!ok || !std::isfinite(v))
                *error = QStringLiteral("%1“%2”不是数字").arg(header, text);
            else if (c.kind == Cell::Amount && v < 0)
                *error = QStringLiteral("%1“%2”不能为负数").arg(header, text);
            // The rounded value is returned even alongside an error; it is never written, because
            // any error stops the import before the transaction.
            return RoundTo(3, v);
        }
        case Cell::Date: {
            // An empty date becomes a null QVariant, so the field is bound as NULL; ImportMembers
            // replaces a null join date with today.
            if (text.isEmpty()) return QVariant();
            const QDate d = ParseDate(text);
            if (!d.isValid()) *error = QStringLiteral("%1“%2”不是日期（格式如2026-03-09）").arg(header, text);
            return d;
        }
        case Cell::Birthday: {
            if (text.isEmpty()) return QStringLiteral("");
            const QString birthday = ParseBirthday(text);
            if (birthday.isEmpty())
                *error = QStringLiteral("%1“%2”不是月-日（格式如03-09）").arg(header, text);
            return birthday;
        }
    }
    return {};
}

// Reads and converts every row, keeping rows with errors so that later checks name theirs too;
// a file that is no workbook or lacks a required column is refused.
SheetData ReadSheet(const Tdbhouse &db, const QString &path, std::span<const ColumnDef> columns) {
    // Every refusal here carries the key "file", and the window pairs that key with the file
    // field.
    if (path.trimmed().isEmpty())
        throw EntryError(QStringLiteral("请选择要导入的Excel文件！"), QStringLiteral("file"));
    // Reading it here would take the database's locks from under its connection.
    if (IsDatabaseFile(db.Path(), path))
        throw EntryError(QStringLiteral("不能导入该文件：这是本程序正在使用的数据库文件"),
                         QStringLiteral("file"));
    const SheetRows sheet = ReadFirstSheet(path);
    if (!sheet.error.isEmpty())
        throw EntryError(QStringLiteral("不能导入该文件：") + sheet.error, QStringLiteral("file"));
    // Row 1 holds the headers; a sheet with no rows gives an empty header list, so every required
    // column is reported missing.
    const QStringList headers = sheet.rows.value(0).Texts();
    QList<int> at;  // sheet column of each column definition, -1 when absent
    QStringList missing;
    for (const ColumnDef &c : columns) {
        int found = -1;
        // The first matching header wins when a header appears twice.
        for (int i = 0; i < headers.size() && found < 0; ++i)
            if (HeaderName(headers[i]) == QString::fromUtf8(c.header)) found = i;
        if (found < 0 && c.required) missing << QString::fromUtf8(c.header);
        at << found;
    }
    if (!missing.isEmpty())
        throw EntryError(QStringLiteral("不能导入：第1行缺少列“%1”，请参照样例格式！")
                             .arg(missing.join(QStringLiteral("”、“"))),
                         QStringLiteral("file"));
    SheetData data;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const SheetRow &cells = sheet.rows[r];
        if (cells.IsBlank()) {
            ++data.blank;
            continue;
        }
        // Sheet rows are reported counting from 1 with the header as row 1, so data row r is
        // reported as row r+1.
        const QString line = QStringLiteral("第%1行：").arg(r + 1);
        Row row;
        QSet<QString> filled;
        for (int i = 0; i < int(columns.size()); ++i) {
            const ColumnDef &c = columns[i];
            // A column absent from the sheet reads as empty text, so optional fields still get
            // their default from Convert.
            const QString text = at[i] >= 0 ? cells.value(at[i]).trimmed() : QString();
            if (!text.isEmpty()) filled.insert(QString::fromLatin1(c.field));
            // An empty required cell is reported and its field is left out of the row; the row
            // itself is kept so that later checks can name its other faults.
            if (c.required && text.isEmpty()) {
                data.errors << line + QString::fromUtf8(c.header) + QStringLiteral("为空");
                continue;
            }
            QString error;
            row.insert(QString::fromLatin1(c.field), Convert(c, text, &error));
            if (!error.isEmpty()) data.errors << line + error;
        }
        data.lines << r + 1;
        data.rows << row;
        data.filled << filled;
    }
    // A sheet holding only headers or blank rows is refused outright, but rows with errors still
    // count as data, so their errors are reported instead.
    if (data.rows.isEmpty() && data.errors.isEmpty())
        throw EntryError(QStringLiteral("工作表中没有可导入的数据！"), QStringLiteral("file"));
    return data;
}

// Card numbers, names and categories compare without regard to letter case, as the database does.
QString Folded(const QString &key) {
    // Lower-cases a key so that, for example, a01 and A01 count as the same card in duplicate and
    // existence checks.
    return key.toLower();
}

// Collects the first column of the query result as folded keys, for membership tests that ignore
// case.
QSet<QString> Keys(Tdbhouse &db, const QString &sql) {
    QSet<QString> keys;
    TQuery q(db, QStringLiteral("导入资料"));
    q.Open(sql);
    for (int i = 0; i < q.RecordCount(); ++i) keys.insert(Folded(q.Value(i, 0).toString()));
    return keys;
}

// Maps the first column, unfolded and exactly as stored, to the second; lookups in it therefore
// match case exactly.
QHash<QString, QVariant> Lookup(Tdbhouse &db, const QString &sql) {
    QHash<QString, QVariant> values;
    TQuery q(db, QStringLiteral("导入资料"));
    q.Open(sql);
    for (int i = 0; i < q.RecordCount(); ++i) values.insert(q.Value(i, 0).toString(), q.Value(i, 1));
    return values;
}

// A key seen twice in the sheet is an error on the second row.
void RefuseRepeats(SheetData &data, const QString &field, const QString &caption) {
    // Holds each folded key with the sheet row where it first appeared.
    QHash<QString, int> first;
    for (int i = 0; i < data.rows.size(); ++i) {
        const QString key = Folded(data.rows[i].value(field).toString());
        // Empty keys are skipped; a required key left empty is already reported by ReadSheet.
        if (key.isEmpty()) continue;
        // For example, A01 on row 2 and a01 on row 5 report row 5 as repeating row 2, while row 2
        // itself stays clean.
        if (first.contains(key))
            data.errors << QStringLiteral("第%1行：%2“%3”与第%4行重复")
                               .arg(data.lines[i])
                               .arg(caption, data.rows[i].value(field).toString())
                               .arg(first[key]);
        else
            first.insert(key, data.lines[i]);
    }
}

// Once every row was checked: the report so far, holding every fault when there is any.
ImportReport CheckedReport(SheetData &data, const QString &keyField, const QString &keyCaption) {
    // Duplicates are checked last so the report lists them after the per-row faults.
    RefuseRepeats(data, keyField, keyCaption);
    ImportReport report;
    report.blank = data.blank;
    report.errors = data.errors;
    return report;
}

// Hashing is slow on purpose; it runs on every core before the transaction, while the caller is
// told how far it got.
std::vector<QString> HashPasswords(const QList<Row> &rows, const ImportProgress &progress, int total) {
    // Each slot is written by exactly one thread, because the atomic counter hands every index out
    // once.
    std::vector<QString> hashes(rows.size());
    std::atomic<int> next = 0, done = 0;
    const auto work = [&] {
        // A thread claims the next index, hashes it and counts it as done, stopping once the
        // indices run out; done rises only after a hash is stored.
        for (int i; (i = next++) < int(rows.size()); ++done)
            hashes[i] = HashMemberPassword(rows[i].value(QStringLiteral("fymm")).toString());
    };
    std::vector<std::thread> pool;
    // At least one worker starts even when the core count is reported as 0.
    for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency()); ++k) pool.emplace_back(work);
    // Only the calling thread reports progress, polling every 50 ms; with total twice the row
    // count, hashing fills the first half of the bar.
    while (done < int(rows.size())) {
        if (progress) progress(done, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The join makes every hash visible before the vector is returned.
    for (std::thread &t : pool) t.join();
    return hashes;
}

void Tell(const ImportProgress &progress, int done, int total) {
    // Reports every 200th row and the final one, so a large import does not redraw the bar on
    // every row.
    if (progress && (done % 200 == 0 || done == total)) progress(done, total);
}

QString Text(const Row &row, const char *field) {
    return row.value(QString::fromLatin1(field)).toString();
}
// The figures a sheet brings have no history: they are the card's opening for the ledger audit, and
// the balance row, written even when 0, marks where the card's history begins.
void WriteImportedOpening(Tdbhouse &db, const Row &row, const QDateTime &now) {
    // The figures written as the card's opening: balance, stored value and total spent to 2
    // decimals, points to 3.
    const struct {
        const char *kind, *column;
        int decimals;
    } figures[] = {{"余额", "kxhje", 2}, {"储值", "ckje", 2}, {"累计消费", "ljxhje", 2}, {"积分", "fyjf", 3}};
    for (const auto &f : figures) {
        const double amount = RoundTo(f.decimals, row.value(QLatin1String(f.column)).toDouble());
        // A zero figure writes no row except the balance, which is always written to mark where
        // the card's history starts.
        if (amount == 0 && QLatin1String(f.column) != QLatin1String("kxhje")) continue;
        // The figure goes into bdsl with bdje left at 0 and no transaction number, tagged as an
        // import.
        db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                               "values('',:fykh,:fyxm,:lx,'',:bdsl,0,:fydj,'导入',:sj,:czy)"),
                {{"fykh", row.value("fykh")},
                 {"fyxm", row.value("fyxm")},
                 {"lx", QString::fromUtf8(f.kind)},
                 {"bdsl", amount},
                 {"fydj", row.value("fydj")},
                 {"sj", now},
                 {"czy", CurrentOperator.isNull() ? QStringLiteral("") : CurrentOperator}});
    }
}

}  // namespace

MembersHeld MembersBeforeClearing(Tdbhouse &db) {
    // Figures shown in the confirmation before members are cleared.
    TQuery q(db, QStringLiteral("members_held"));
    // The walk-in card is excluded, and coalesce turns the sums of an empty table into 0.
    q.Open(QStringLiteral("select count(*),coalesce(sum(kxhje),0),coalesce(sum(ycs),0),coalesce(sum(fyjf),0) "
                          "from fy_khkhb where fykh<> :walkin"),
           {{"walkin", kWalkInCard}});
    return {q.Value(0, 0).toInt(), q.Value(0, 1).toDouble(), q.Value(0, 2).toDouble(),
            q.Value(0, 3).toDouble()};
}

// Checks every row first and returns a report with errors without writing anything; otherwise
// hashes passwords, takes a safety copy when replacing, then writes all members, their openings
// and their gap records in one transaction.
ImportReport ImportMembers(Tdbhouse &db, const QString &path, MemberImport mode,
                           const ImportProgress &progress) {
    SheetData data = ReadSheet(db, path, kMemberColumns);
    // Level names map to their discount, which is written into fyzk, and scheme names map to their
    // description, written into yhfssm.
    const QHash<QString, QVariant> levels = Lookup(db, QStringLiteral("select jbmc,fwzk from fy_zzszb"));
    const QHash<QString, QVariant> schemes = Lookup(db, QStringLiteral("select yhmc,yhsm from fy_yhfsszb"));
    // Existing card numbers are read before any clearing, so in Replace mode they tell replaced
    // cards from added ones.
    const QSet<QString> existing = Keys(db, QStringLiteral("select fykh from fy_khkhb"));
    for (int i = 0; i < data.rows.size(); ++i) {
        Row &row = data.rows[i];
        const QString line = QStringLiteral("第%1行：").arg(data.lines[i]);
        const QString card = Text(row, "fykh");
        // The walk-in card is compared exactly as typed, not folded.
        if (card == kWalkInCard)
            data.errors << line + QStringLiteral("卡号%1是散客卡号，不能导入").arg(card);
        else if (mode == MemberImport::Append && existing.contains(Folded(card)))
            data.errors << line + QStringLiteral("会员卡号“%1”已存在").arg(card);
        // Blank level and scheme take these defaults before validation, so the defaults must exist
        // in their tables, or every such row is reported.
        if (Text(row, "fydj").isEmpty()) row.insert(QStringLiteral("fydj"), QStringLiteral("无卡客户"));
        if (Text(row, "yhfs").isEmpty()) row.insert(QStringLiteral("yhfs"), QStringLiteral("无优惠"));
        if (!levels.contains(Text(row, "fydj")))
            data.errors << line + QStringLiteral("会员等级“%1”不存在").arg(Text(row, "fydj"));
        if (!schemes.contains(Text(row, "yhfs")))
            data.errors << line + QStringLiteral("优惠方式“%1”不存在").arg(Text(row, "yhfs"));
    }
    ImportReport report = CheckedReport(data, QStringLiteral("fykh"), QStringLiteral("会员卡号"));
    if (!report.errors.isEmpty()) return report;
    // Progress runs over twice the row count: the first half for hashing, the second for writing.
    const int total = int(data.rows.size()) * 2;
    const std::vector<QString> hashes = HashPasswords(data.rows, progress, total);
    // The members cleared cannot be brought back otherwise.
    if (mode == MemberImport::Replace)
        report.safetyCopy = SafetyCopy(db, AutomaticBackupFolder(), QStringLiteral("import"),
                                       QStringLiteral("导入前的安全备份未能写入，没有导入任何数据："));
    Transaction t(db, QStringLiteral("导入会员信息"));
    // Card gaps are gathered before the clearing, since it removes the members they describe.
    const QMap<QString, CardGap> gaps = CardGaps(db);
    if (mode == MemberImport::Replace) ClearMembers(db);
    const QDateTime now = Now();
    for (int i = 0; i < data.rows.size(); ++i) {
        const Row &row = data.rows[i];
        const QString card = Text(row, "fykh"), name = Text(row, "fyxm");
        // A blank join date defaults to today.
        const QVariant joined =
            row.value(QStringLiteral("drq")).isNull() ? QVariant(Today()) : row.value("drq");
        db.Exec(QStringLiteral(
                    "insert into fy_khkhb(fykh,fyxm,fydj,fymm,fyzk,yhfs,yhfssm,ckje,kxhje,fyjf,ljxhje,"
                    "yxrq,sfky,sfzzsj,bzsm,cphm,ppxh,clys,xslc,csrq,lxdh,lxdz,dwzy,email,qtxx,drq,sj,"
                    "pyzjh) values(:fykh,:fyxm,:fydj,:fymm,:fyzk,:yhfs,:yhfssm,:ckje,:kxhje,:fyjf,"
                    ":ljxhje,:yxrq,:sfky,:sfzzsj,:bzsm,:cphm,:ppxh,:clys,:xslc,:csrq,:lxdh,:lxdz,:dwzy,"
                    ":email,:qtxx,:drq,:sj,:pyzjh)"),
                {{"fykh", card},
                 {"fyxm", name},
                 {"fydj", row.value("fydj")},
                 {"fymm", hashes[i]},
                 {"fyzk", levels.value(Text(row, "fydj"))},
                 {"yhfs", row.value("yhfs")},
                 {"yhfssm", schemes.value(Text(row, "yhfs"))},
                 {"ckje", RoundTo(2, row.value("ckje").toDouble())},
                 {"kxhje", RoundTo(2, row.value("kxhje").toDouble())},
                 {"fyjf", row.value("fyjf")},
                 {"ljxhje", RoundTo(2, row.value("ljxhje").toDouble())},
                 {"yxrq", row.value("yxrq")},
                 {"sfky", QStringLiteral("是")},
                 {"sfzzsj", QStringLiteral("是")},
                 {"bzsm", row.value("bzsm")},
                 {"cphm", row.value("cphm")},
                 {"ppxh", row.value("ppxh")},
                 {"clys", row.value("clys")},
                 {"xslc", Text(row, "xslc").isEmpty() ? QStringLiteral("0") : Text(row, "xslc")},
                 {"csrq", row.value("csrq")},
                 {"lxdh", row.value("lxdh")},
                 {"lxdz", row.value("lxdz")},
                 {"dwzy", row.value("dwzy")},
                 {"email", row.value("email")},
                 {"qtxx", row.value("qtxx")},
                 {"drq", joined},
                 {"sj", now},
                 {"pyzjh", PinyinInitials(name)}});
        // Each imported card gets a fy_gsb row flagged 否 with an empty date.
        db.Exec(QStringLiteral("insert into fy_gsb(fykh,fyxm,gsbz,gsrq) values(:fykh,:fyxm,:gsbz,:gsrq)"),
                {{"fykh", card}, {"fyxm", name}, {"gsbz", QStringLiteral("否")}, {"gsrq", QString("")}});
        WriteImportedOpening(db, row, now);
        // In Append mode an existing card was already an error, so every row counts as added; in
        // Replace mode a card that existed before counts as replaced.
        ++(existing.contains(Folded(card)) ? report.replaced : report.added);
        // Continues the bar from where hashing left off, for example row 3 of 100 shows 103 of
        // 200.
        Tell(progress, int(data.rows.size()) + i + 1, total);
    }
    // Must follow every member and its opening rows, within the same transaction.
    MarkOpenings(db, QStringLiteral("导入"), now);
    // Members cleared or replaced leave their history behind: what it still holds is closed.
    KeepGaps(db, gaps);
    t.commit();
    return report;
}

// True when the first sheet has a column whose header, after HeaderName, is the product name; a
// file that cannot be read has no headers and gives false.
bool NamesProducts(const QString &path) {
    const QStringList headers = ReadFirstSheet(path).rows.value(0).Texts();
    return std::any_of(headers.begin(), headers.end(),
                       [](const QString &h) { return HeaderName(h) == QStringLiteral("商品名称"); });
}

// Validates categories, the stock flag and the commission method for every row, then inserts new
// products or updates existing ones by name in one transaction and writes stock openings at the
// end.
ImportReport ImportProducts(Tdbhouse &db, const QString &path, const ImportProgress &progress) {
    SheetData data = ReadSheet(db, path, kProductColumns);
    // Categories and existing names are folded, so a category typed in another case is still
    // found.
    const QSet<QString> categories = Keys(db, QStringLiteral("select lbmc from fy_splbszb"));
    const QSet<QString> existing = Keys(db, QStringLiteral("select spmc from fy_spmcszb"));
    const QStringList commissions = {QStringLiteral("无提成"), QStringLiteral("按比例提成"),
                                     QStringLiteral("按金额提成")};
    for (int i = 0; i < data.rows.size(); ++i) {
        Row &row = data.rows[i];
        const QString line = QStringLiteral("第%1行：").arg(data.lines[i]);
        if (!categories.contains(Folded(Text(row, "sslb"))))
            data.errors
                << line + QStringLiteral("所属类别“%1”不存在，请先在商品类别中添加").arg(Text(row, "sslb"));
        if (Text(row, "sfcykc").isEmpty()) row.insert(QStringLiteral("sfcykc"), QStringLiteral("是"));
        if (Text(row, "tcfs").isEmpty()) row.insert(QStringLiteral("tcfs"), commissions.first());
        // After defaulting, the stock flag must be exactly 是 or 否.
        if (Text(row, "sfcykc") != QStringLiteral("是") && Text(row, "sfcykc") != QStringLiteral("否"))
            data.errors << line + QStringLiteral("是否参与库存只能填写“是”或“否”");
        if (!commissions.contains(Text(row, "tcfs")))
            data.errors << line + QStringLiteral("提成方式“%1”不对，只能是%2")
                                      .arg(Text(row, "tcfs"), commissions.join(QLatin1Char('/')));
    }
    ImportReport report = CheckedReport(data, QStringLiteral("spmc"), QStringLiteral("商品名称"));
    if (!report.errors.isEmpty()) return report;
    Transaction t(db, QStringLiteral("导入产品信息"));
    for (int i = 0; i < data.rows.size(); ++i) {
        const Row &row = data.rows[i];
        Params fields;
        // The product name is required, so on an update it is always among the filled fields and
        // bound for the where clause.
        const bool update = existing.contains(Folded(Text(row, "spmc")));
        // An update changes only what the row fills in; a new product takes the defaults.
        for (const char *f :
             {"sslb", "spmc", "spdw", "xsdj", "jhdj", "spsl", "sfcykc", "tcfs", "tcl", "tcje", "bzsm"})
            if (!update || data.filled[i].contains(QString::fromLatin1(f)))
                fields.append({QString::fromLatin1(f), row.value(QString::fromLatin1(f))});
        if (update) {
            QStringList sets;
            for (const auto &[field, value] : fields)
                if (field != QLatin1String("spmc")) sets << field + QStringLiteral("= :") + field;
            db.Exec(
                QStringLiteral("update fy_spmcszb set %1 where spmc= :spmc").arg(sets.join(QLatin1Char(','))),
                fields);
            ++report.replaced;
        } else {
            // A new product gets its pinyin initials; zzdz is set to 0 and sfcyjf to 是 in the
            // insert itself.
            fields.append({QStringLiteral("pyzjh"), PinyinInitials(Text(row, "spmc"))});
            db.Exec(QStringLiteral(
                        "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,zzdz,tcfs,tcl,tcje,"
                        "sfcyjf,bzsm,sfcykc) values(:sslb,:spmc,:pyzjh,:spdw,:xsdj,:jhdj,:spsl,0,:tcfs,"
                        ":tcl,:tcje,'是',:bzsm,:sfcykc)"),
                    fields);
            ++report.added;
        }
        Tell(progress, i + 1, int(data.rows.size()));
    }
    // Runs once after all products, inside the same transaction.
    WriteStockOpenings(db, QStringLiteral("导入"));
    t.commit();
    return report;
}

bool WriteSampleWorkbook(SampleWorkbook kind, const QString &path) {
    // Writes a workbook whose titles and examples come from the same column definitions the import
    // reads, so the sample always imports.
    const bool members = kind == SampleWorkbook::Members;
    const std::span<const ColumnDef> columns =
        members ? std::span<const ColumnDef>(kMemberColumns) : std::span<const ColumnDef>(kProductColumns);
    const QList<QStringList> examples =
        members
            ? QList<QStringList>{{"A0001", "张三",  "无卡客户", "无优惠",      "123456",       "500",
                                  "500",   "0",     "0",        "2027-12-31",  "粤B12345",     "丰田卡罗拉",
                                  "白色",  "35000", "03-09",    "13800138000", "深圳市南山区", "教师",
                                  "",      "",      "",         "2026-03-09"},
                                 {"A0002", "李四", "无卡客户", "无优惠", "", "0", "0", "0",
                                  "0",     "",     "粤B67890", "",       "", "",  "",  "13900139000",
                                  "",      "",     "",         "",       "", ""}}
            : QList<QStringList>{
                  {"精洗", "服务类", "次", "80", "0", "0", "否", "无提成", "0", "0", ""},
                  {"打蜡", "服务类", "次", "150", "0", "0", "否", "按金额提成", "0", "10", ""}};
    QStandardItemModel model(int(examples.size()), int(columns.size()));
    SheetLayout layout;
    for (int c = 0; c < int(columns.size()); ++c) {
        layout.columns << c;
        // Required columns get a trailing star, which HeaderName strips again when the sample is
        // imported.
        layout.titles << QString::fromUtf8(columns[c].header) +
                             (columns[c].required ? QStringLiteral("*") : QString());
        for (int r = 0; r < examples.size(); ++r)
            model.setItem(r, c, new QStandardItem(examples[r].value(c)));
    }
    // Reports success only when the workbook was actually written.
    return WriteGridWorkbook(model, layout, path).outcome == WriteOutcome::Written;
}

QString SampleWorkbookPath(SampleWorkbook kind) {
    const QString folder = QDir(ProgramDir()).filePath(QStringLiteral("excel"));
    const QString path = QDir(folder).filePath(
        kind == SampleWorkbook::Members ? QStringLiteral("会员资料.xls") : QStringLiteral("产品资料.xls"));
    // The sample is written only when it is missing; the path is returned even if creating the
    // folder or the file failed, so the caller sees the failure when opening it.
    if (!QFile::exists(path) && QDir().mkpath(folder)) WriteSampleWorkbook(kind, path);
    return path;
}

// Builds the import window: the file field, the replace or append choice, both import buttons,
// sample links, progress bar and report.
TFormdyzl::TFormdyzl(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("导入资料信息"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    edFile = new QLineEdit(this);
    btnFile = new QPushButton(QStringLiteral("..."), this);
    btnFile->setMaximumWidth(40);
    fileRow->addWidget(new QLabel(QStringLiteral("Excel文件:"), this));
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnFile);
    layout->addLayout(fileRow);
    auto *grid = new QGridLayout;
    rbReplace = new QRadioButton(QStringLiteral("清空以前会员再导入"), this);
    rbAppend = new QRadioButton(QStringLiteral("追加导入"), this);
    // Append starts checked so that two Enter presses cannot clear every member.
    rbAppend->setChecked(true);  // clearing every member is chosen on purpose, never by two Enters
    auto *choice = new QButtonGroup(this);
    choice->addButton(rbReplace);
    choice->addButton(rbAppend);
    btnMembers = DialogButton(QStringLiteral("导入会员信息"), this);
    btnProducts = DialogButton(QStringLiteral("导入产品信息"), this);
    btnMemberSample = new QPushButton(QStringLiteral("导入的会员格式"), this);
    btnProductSample = new QPushButton(QStringLiteral("产品信息导入格式"), this);
    for (QPushButton *b : {btnMemberSample, btnProductSample}) {
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    }
    grid->addWidget(rbReplace, 0, 0);
    grid->addWidget(rbAppend, 0, 1);
    grid->addWidget(btnMembers, 0, 2);
    grid->addWidget(btnMemberSample, 0, 3);
    grid->addWidget(btnProducts, 1, 2);
    grid->addWidget(btnProductSample, 1, 3);
    layout->addLayout(grid);
    auto *note = new QLabel(
        QStringLiteral(
            "提示：基础资料导入的主要功能是：将事先以Excel编辑好的固定格式导入到软件相应的资料档案中，"
            "请严格参照上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入错误！"),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    pbProgress = new QProgressBar(this);
    pbProgress->setValue(0);
    layout->addWidget(pbProgress);
    mmReport = new QPlainTextEdit(this);
    mmReport->setReadOnly(true);
    layout->addWidget(mmReport, 1);
    btnBack = DialogButton(QStringLiteral("返回"), this);
    layout->addLayout(ButtonRow({btnBack}));

    connect(btnFile, &QPushButton::clicked, this, [this] { ChooseFile(); });
    OnClick(btnMembers, [this] { Import(true); });
    OnClick(btnProducts, [this] { Import(false); });
    // Opening a sample first writes it when missing; a failure to open names the native path.
    const auto openSample = [](SampleWorkbook kind) {
        const QString path = SampleWorkbookPath(kind);
        if (!OpenDocument(path))
            ShowMessage(QStringLiteral("无法打开样例文件：") + QDir::toNativeSeparators(path));
    };
    OnClick(btnMemberSample, [openSample] { openSample(SampleWorkbook::Members); });
    OnClick(btnProductSample, [openSample] { openSample(SampleWorkbook::Products); });
    connect(btnBack, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the file field or on either choice starts the member import; the replace choice
    // still asks for confirmation inside Import.
    ChainEnter({edFile, rbAppend}, [this] { btnMembers->click(); });
    ChainEnter({rbReplace}, [this] { btnMembers->click(); });
    edFile->setFocus();
}

// Opens the dialog at the current text, shows the chosen path with native separators and returns
// whether a file was chosen; cancelling leaves the field as it was.
bool TFormdyzl::ChooseFile() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的Excel文件"), edFile->text(),
                                     QStringLiteral("Excel文件 (*.xls *.xlsx);;所有文件 (*)"));
    if (!file.isEmpty()) edFile->setText(QDir::toNativeSeparators(file));
    edFile->setFocus();
    return !file.isEmpty();
}

void TFormdyzl::Import(bool members) {
    // An empty field opens the file dialog first, and cancelling it ends the import.
    if (edFile->text().trimmed().isEmpty() && !ChooseFile()) return;
    // Replacing only applies to members; products are always inserted or updated by name.
    const bool replace = members && rbReplace->isChecked();
    if (replace) {
        // The counts come from before the clearing, so the clerk sees exactly what will be
        // deleted.
        const MembersHeld held = MembersBeforeClearing(*dbhouse);
        if (!AskDestructive(
                QStringLiteral("清空以前会员将删除%1位会员，连同储值余额%2元、剩余次数%3次、积分%4分"
                               "（导入前自动备份）。\n您确定要清空以前的会员资料再导入吗？")
                    .arg(held.members)
                    .arg(held.balance, 0, 'f', 2)
                    .arg(FormatGeneral(held.uses), FormatGeneral(held.points))))
            return;
    }
    mmReport->clear();
    // Disabling the window moves the focus out of it; it comes back to where the clerk was.
    const QPointer<QWidget> had = QApplication::focusWidget();
    setEnabled(false);
    // Whatever ends the import (a refusal, an error, memory running out), the window comes back.
    const auto enable = qScopeGuard([this] {
        setEnabled(true);
        pbProgress->setValue(0);
    });
    // Events other than user input are processed so the bar repaints during the long import
    // without the clerk acting on the window.
    const ImportProgress progress = [this](int done, int total) {
        pbProgress->setRange(0, total);
        pbProgress->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ImportReport report;
    const bool ran = RunEntry(
        [&] {
            // The right is checked inside RunEntry, so a refusal is reported like any other error.
            RequireRightOf(this);
            report = members ? ImportMembers(*dbhouse, edFile->text().trimmed(),
                                             replace ? MemberImport::Replace : MemberImport::Append, progress)
                             : ImportProducts(*dbhouse, edFile->text().trimmed(), progress);
        },
        {{QStringLiteral("file"), edFile}});
    // Enabled again here, ahead of the guard, because a disabled window cannot take the focus
    // back.
    setEnabled(true);
    if (had) had->setFocus();
    if (!ran) return;
    // Rows with errors mean the import returned before its transaction, so nothing was written and
    // every fault is listed.
    if (!report.errors.isEmpty()) {
        mmReport->setPlainText(
            QStringLiteral("以下%1处错误，没有导入任何数据：\n").arg(report.errors.size()) +
            report.errors.join(QLatin1Char('\n')));
        ShowMessage(QStringLiteral("导入失败，共%1处错误，没有导入任何数据！").arg(report.errors.size()));
        edFile->setFocus();
        return;
    }
    // Members that overwrite an existing card are called replaced and products updated; blank rows
    // are counted as skipped.
    const QString counts = QStringLiteral("新增%1条，%2%3条，跳过空行%4行")
                               .arg(report.added)
                               .arg(members ? QStringLiteral("替换") : QStringLiteral("更新"))
                               .arg(report.replaced)
                               .arg(report.blank);
    // The backup path is shown only when a replace made a safety copy.
    const QString copy = report.safetyCopy.isEmpty() ? QString()
                                                     : QStringLiteral("\n导入前的数据已备份到：") +
                                                           QDir::toNativeSeparators(report.safetyCopy);
    mmReport->setPlainText(QStringLiteral("导入成功！") + counts + copy);
    ShowMessage(QStringLiteral("导入成功！\n") + counts + copy);
}
