// Import of members and products from workbooks.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

#include "core/passwordhash.h"
#include "core/workbookreader.h"
#include "data/database.h"
#include "data/dbware.h"
#include "maintenance/dyzl.h"
#include "support/testenv.h"
#include "support/workbooks.h"
#include "ui/excelexport.h"

namespace {
// The member sheet's header row. An empty 会员卡号 or 会员姓名 is refused row by row in the cases below.
const QStringList kHeaders = {"会员卡号*", "会员姓名*", "会员等级", "会员密码", "储值金额",
                              "卡内余额",  "有效期",    "生日",     "联系电话", "登记日期"};

// Every member column the import writes, but the salted password hash and the moment written.
QString Members(Tdbhouse &db) {
    QStringList columns;
    for (const char *c : {"fykh",   "fyxm", "fydj", "fyzk",   "yhfs",  "yhfssm", "ckje", "kxhje", "fyjf",
                          "ljxhje", "yxrq", "sfky", "sfzzsj", "bzsm",  "cphm",   "ppxh", "clys",  "xslc",
                          "csrq",   "lxdh", "lxdz", "dwzy",   "email", "qtxx",   "drq",  "pyzjh", "ycs"})
        columns << QString("coalesce(%1||'','-')").arg(c);
    return db
        .Scalar("select group_concat(x,'\n') from (select " + columns.join("||'|'||") +
                " as x from fy_khkhb where fykh<>'0000' order by fykh) t")
        .toString();
}
}  // namespace

class TestImport : public QObject {
    Q_OBJECT
  private slots:
    // The shipped samples import into a new shop, .xls and .xlsx alike, with every column.
    void samplesImportAsXlsAndXlsx() {
        QStringList results;
        // Both formats build the same two sample workbooks in a fresh home; their member dumps are
        // compared after the loop.
        for (const QString suffix : {".xls", ".xlsx"}) {
            TestHome home;
            const QString members = home.File("会员资料" + suffix), products = home.File("产品资料" + suffix);
            QVERIFY(WriteSampleWorkbook(SampleWorkbook::Members, members));
            QVERIFY(WriteSampleWorkbook(SampleWorkbook::Products, products));
            // Append into a fresh home must add both sample members with no errors and replace
            // none.
            const ImportReport report = ImportMembers(home.db(), members, MemberImport::Append);
            QCOMPARE(report.errors, QStringList());
            QCOMPARE(report.added, 2);
            QCOMPARE(report.replaced, 0);
            // 无卡客户's discount is 1.
            const QString yhsm =
                home.db().Scalar("select yhsm from fy_yhfsszb where yhmc='无优惠'").toString();
            QCOMPARE(
                Members(home.db()),
                QString(
                    "A0001|张三|无卡客户|%1|无优惠|%2|500.0|500.0|0.0|0.0|2027-12-31|是|是||粤B12345|"
                    "丰田卡罗拉|"
                    "白色|35000|03-09|13800138000|深圳市南山区|教师|||2026-03-09|zs|0.0\n"
                    "A0002|李四|无卡客户|%1|无优惠|%2|0.0|0.0|0.0|0.0|-|是|是||粤B67890|||0||13900139000|||||"
                    "2026-03-15|ls|0.0")
                    .arg("1.0", yhsm));
            // A0001's password is stored in a form that VerifyMemberPassword accepts for 123456;
            // A0002, with none in the sheet, gets an empty fymm.
            QVERIFY(VerifyMemberPassword(
                "123456", home.db().Scalar("select fymm from fy_khkhb where fykh='A0001'").toString()));
            QCOMPARE(home.db().Scalar("select fymm from fy_khkhb where fykh='A0002'").toString(), QString());
            // Each imported member also gets one fy_gsb row with gsbz '否'.
            QCOMPARE(
                CountRows(home.db(), "select * from fy_gsb where fykh in ('A0001','A0002') and gsbz='否'"),
                2);
            const ImportReport goods = ImportProducts(home.db(), products);
            QCOMPARE(goods.added, 2);
            // Dumps every product column the import fills, '|' within a row and ';' between rows.
            const QString product =
                "select "
                "group_concat(sslb||'|'||spmc||'|'||pyzjh||'|'||spdw||'|'||xsdj||'|'||jhdj||'|'||spsl||'|'||"
                "zzdz||'|'||tcfs||'|'||tcl||'|'||tcje||'|'||sfcyjf||'|'||sfcykc,';') from fy_spmcszb";
            QCOMPARE(home.db().Scalar(product).toString(),
                     QString("服务类|精洗|jx|次|80.0|0.0|0.0|0.0|无提成|0.0|0.0|是|否;"
                             "服务类|打蜡|dl|次|150.0|0.0|0.0|0.0|按金额提成|0.0|10.0|是|否"));
            results << Members(home.db());
        }
        // The .xls and .xlsx imports must leave identical member rows.
        QCOMPARE(results[0], results[1]);
    }

    // Any row that fails refuses the whole sheet, with nothing written and each fault named.
    void aBadRowRefusesTheWholeSheet() {
        // rows go under kHeaders, and errors lists every expected message in the order the report
        // gives them.
        struct Case {
            const char *name;
            QList<QStringList> rows;
            MemberImport mode;
            QStringList errors;
        };
        // Short rows leave the later columns blank. Sheet row numbers count the header as row 1,
        // so ok1 is row 2 and a third data row is 第4行.
        const QStringList ok1 = {"B01", "王一", "", "", "100"}, ok2 = {"B02", "王二"};
        const QList<Case> cases = {
            {"bad number in the last row",
             {ok1, ok2, {"B03", "王三", "", "", "abc"}},
             MemberImport::Append,
             {"第4行：储值金额“abc”不是数字"}},
            {"bad date",
             {ok1, {"B02", "王二", "", "", "", "", "2026-02-30"}},
             MemberImport::Append,
             {"第3行：有效期“2026-02-30”不是日期（格式如2026-03-09）"}},
            {"data but no card",
             {ok1, {"", "王二", "", "", "5"}},
             MemberImport::Append,
             {"第3行：会员卡号为空"}},
            {"card twice",
             {ok1, ok2, {"B01", "王三"}},
             MemberImport::Append,
             {"第4行：会员卡号“B01”与第2行重复"}},
            {"card already there",
             {ok1, {"1001", "张三"}},
             MemberImport::Append,
             {"第3行：会员卡号“1001”已存在"}},
            {"card there in another case",
             {{"k01", "王一"}},
             MemberImport::Append,
             {"第2行：会员卡号“k01”已存在"}},
            {"cards differing in case",
             {ok1, {"b01", "王三"}},
             MemberImport::Append,
             {"第3行：会员卡号“b01”与第2行重复"}},
            {"birthdays a number cell mangled",
             {ok1, {"B02", "王二", "", "", "", "", "", "3.1"}, {"B03", "王三", "", "", "", "", "", "309"}},
             MemberImport::Replace,
             {"第3行：生日“3.1”不是月-日（格式如03-09）", "第4行：生日“309”不是月-日（格式如03-09）"}},
            {"walk-in card",
             {{"0000", "散客"}},
             MemberImport::Replace,
             {"第2行：卡号0000是散客卡号，不能导入"}},
            {"unknown level, negative amount",
             {{"B05", "王五", "金卡", "", "-5"}},
             MemberImport::Replace,
             {"第2行：储值金额“-5”不能为负数", "第2行：会员等级“金卡”不存在"}},
            {"bad birthday while replacing",
             {ok1, {"B02", "王二", "", "", "", "", "", "13-40"}},
             MemberImport::Replace,
             {"第3行：生日“13-40”不是月-日（格式如03-09）"}},
        };
        for (const Case &c : cases) {
            TestHome home;
            // Every case starts from the same two members, so 1001 and K01 are the cards already
            // present.
            home.db().Exec("insert into fy_khkhb(fykh,fyxm,kxhje) values('1001','张三',50),('K01','王一',0)");
            // Members and fy_gsb are snapshotted before the import, and both must be unchanged
            // after any refusal.
            const QString before = Members(home.db()), loss = TableText(home.db(), "fy_gsb");
            const QString path = WriteSheet(home.File("m.xls"), kHeaders, c.rows);
            const ImportReport report = ImportMembers(home.db(), path, c.mode);
            QVERIFY2(report.errors == c.errors,
                     qPrintable(QString(c.name) + ": " + report.errors.join(" / ")));
            QVERIFY2(Members(home.db()) == before, c.name);
            QVERIFY2(TableText(home.db(), "fy_gsb") == loss, c.name);
        }
    }

    // Three refusals, each made before anything is written: a text file named .xls, a header
    // without 会员姓名, and a sheet whose only data row is blank.
    void refusedFiles() {
        TestHome home;
        const QString before = Members(home.db());
        QFile text(home.File("notes.xls"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("会员卡号,会员姓名\n1,张三\n");
        text.close();
        // Refusal runs the call, and its result is compared with the exact message text.
        QCOMPARE(Refusal([&] { ImportMembers(home.db(), text.fileName(), MemberImport::Replace); }),
                 QString("不能导入该文件：不是Excel工作簿（.xls或.xlsx）"));
        const QString noName = WriteSheet(home.File("h.xlsx"), {"会员卡号", "电话"}, {{"1", "2"}});
        QCOMPARE(Refusal([&] { ImportMembers(home.db(), noName, MemberImport::Replace); }),
                 QString("不能导入：第1行缺少列“会员姓名”，请参照样例格式！"));
        const QString onlyBlank = WriteSheet(home.File("b.xls"), kHeaders, {{"", ""}});
        QCOMPARE(Refusal([&] { ImportMembers(home.db(), onlyBlank, MemberImport::Replace); }),
                 QString("工作表中没有可导入的数据！"));
        QCOMPARE(Members(home.db()), before);
    }

    // Replacing clears the old members with what hangs on their cards, keeps the walk-in card,
    // skips blank rows and counts the cards that were there before; a failure half-way through
    // the writes leaves the old members.
    void replacingMembers() {
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm,kxhje) values('1001','张三',50),('1002','李四',0)");
        home.db().Exec("insert into fy_csxhxmb_bak(fykh,fyxm,fwmc,kycs) values('1001','张三','洗车',3)");
        home.db().Exec(
            "insert into fy_fydqtsxmb(fykh,fyxm,sjmc,dqrq) values('1001','张三','年检','2026-06-01')");
        // The sheet rows are 1001, already present, then a row with no cells, a row of empty
        // strings, and the new card 2001.
        const QString path = WriteSheet(
            home.File("m.xlsx"), kHeaders,
            {{"1001", "张三", "", "", "20", "20"}, {}, {"", "", "", "", "", "", ""}, {"2001", "赵六"}});
        const QString before = Members(home.db());
        {
            // The trigger condition makes only the 2001 insert fail, after 1001 was already
            // handled. The braces remove the failure again before the real import.
            InjectFailure failing(home.db(), "before insert on fy_khkhb when new.fykh='2001'");
            QVERIFY_THROWS_EXCEPTION(DbError, ImportMembers(home.db(), path, MemberImport::Replace));
        }
        // After the failed attempt the old members and 1001's service count are still there, so
        // the clearing was undone too.
        QCOMPARE(Members(home.db()), before);
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb_bak"), 1);
        QList<int> steps;
        // The progress callback records each done count; its last value is 4, one per data row
        // including both blank ones.
        const ImportReport report =
            ImportMembers(home.db(), path, MemberImport::Replace, [&steps](int done, int) { steps << done; });
        QCOMPARE(report.errors, QStringList());
        QCOMPARE(report.added, 1);
        QCOMPARE(report.replaced, 1);
        QCOMPARE(report.blank, 2);
        QCOMPARE(steps.last(), 4);
        // 1002 is gone because the sheet lacks it, 0000 is kept, 1001's kxhje is now 20 from the
        // sheet, and 2001 starts at 0.
        QCOMPARE(home.db().Scalar("select group_concat(fykh||':'||kxhje) from fy_khkhb").toString(),
                 QString("0000:0.0,1001:20.0,2001:0.0"));
        // The service counts and reminders of the cleared cards are removed with them.
        QCOMPARE(CountRows(home.db(), "select * from fy_csxhxmb_bak where fykh<>'0000'"), 0);
        QCOMPARE(CountRows(home.db(), "select * from fy_fydqtsxmb"), 0);
    }

    // A workbook from another writer: numbers, a date cell, shared and inline strings.
    void readsCellsWrittenElsewhere() {
        TestHome home;
        const QString path = home.File("other.xlsx");
        // The script writes the headers in a different order from kHeaders, and the import below
        // still maps them by name.
        const QString script =
            "import sys, datetime, openpyxl\n"
            "wb = openpyxl.Workbook(); ws = wb.active\n"
            "ws.append(['会员姓名', '会员卡号', '卡内余额', '有效期', '联系电话'])\n"
            "ws.append(['张三', 13800138000, 12.5, datetime.date(2027, 1, 31), 13900139000])\n"
            "ws.append(['李四', 'C02', 0.1, '2027/2/1', '139 0013 9000'])\n"
            "wb.save(sys.argv[1])\n";
        // The distribution's interpreter, where python3-openpyxl is installed.
        QCOMPARE(QProcess::execute("/usr/bin/python3", {"-c", script, path}), 0);
        const SheetRows sheet = ReadFirstSheet(path);
        QCOMPARE(sheet.error, QString());
        // Numbers come back as plain digit text, with no exponent or trailing .0, and the date
        // cell comes back as its raw number.
        QCOMPARE(sheet.rows.value(1).Texts(),
                 (QStringList{"张三", "13800138000", "12.5", "46418", "13900139000"}));
        // A damaged sheet naming a cell two billion rows down, or a column of eight letters.
        for (const auto &[row, cell] :
             {std::pair{"2000000000", "A2000000000"}, std::pair{"1", "ZZZZZZZZ1"}}) {
            const QString damaged = home.File("damaged.xlsx");
            const QString zip =
                QString(
                    "import sys, zipfile\n"
                    "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                    "z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r=\"%1\">"
                    "<c r=\"%2\" t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>"
                    "</worksheet>')\n"
                    "z.close()\n")
                    .arg(row, cell);
            QCOMPARE(QProcess::execute("/usr/bin/python3", {"-c", zip, damaged}), 0);
            QCOMPARE(ReadFirstSheet(damaged).error, QString("工作表内容有误：单元格超出工作表范围"));
        }
        // On import the text date 2027/2/1 becomes 2027-02-01 and the spaced phone number is kept
        // as written.
        const ImportReport report = ImportMembers(home.db(), path, MemberImport::Append);
        QCOMPARE(report.errors, QStringList());
        QCOMPARE(
            home.db()
                .Scalar("select group_concat(fykh||'|'||fyxm||'|'||kxhje||'|'||yxrq||'|'||lxdh,';') from "
                        "fy_khkhb "
                        "where fykh<>'0000'")
                .toString(),
            QString("13800138000|张三|12.5|2027-01-31|13900139000;C02|李四|0.1|2027-02-01|139 0013 9000"));
    }

    // Untrusted workbooks: memory is what the cells need, not what the file declares; a member that
    // inflates without end is refused; a damaged shared-string table says the file is damaged.
    void craftedWorkbooks() {
        TestHome home;
        // The script builds four kinds of file. far has 20001 rows, each with a cell in the last
        // column, XFD. bomb inflates one member to 220 MiB of spaces through zip64. cut strings
        // keeps only the first 40 characters of the shared strings. altered stores the strings
        // uncompressed through a bare ZipInfo, so the bytes of 张三 appear literally and one of them
        // can be XORed with 0x55.
        const QString script =
            "import sys, zipfile\n"
            "kind, path = sys.argv[1], sys.argv[2]\n"
            "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
            "strings = '<sst><si><t>会员卡号</t></si><si><t>会员姓名</t></si><si><t>张三</t></si></sst>'\n"
            "if kind == 'far':\n"
            "    rows = ['<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
            "t=\"s\"><v>1</v></c></row>']\n"
            "    rows += ['<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c><c r=\"B%d\" t=\"s\"><v>2</v></c>"
            "<c r=\"XFD%d\"><v>1</v></c></row>' % (r, r, 1000 + r, r, r) for r in range(2, 20002)]\n"
            "    z.writestr('xl/sharedStrings.xml', strings)\n"
            "    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData>' + ''.join(rows) + "
            "'</sheetData></worksheet>')\n"
            "elif kind == 'bomb':\n"
            "    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
            "        f.write(b'<worksheet><sheetData>')\n"
            "        for i in range(220): f.write(b' ' * (1 << 20))\n"
            "elif kind == 'cut strings':\n"
            "    z.writestr('xl/sharedStrings.xml', strings[:40])\n"
            "    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
            "t=\"s\"><v>0</v></c></row></sheetData></worksheet>')\n"
            "elif kind == 'altered':\n"
            "    z.writestr(zipfile.ZipInfo('xl/sharedStrings.xml'), strings)\n"
            "    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
            "t=\"s\"><v>0</v></c>"
            "<c r=\"B1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" "
            "t=\"s\"><v>2</v></c>"
            "</row></sheetData></worksheet>')\n"
            "z.close()\n"
            "if kind == 'altered':\n"
            "    data = bytearray(open(path, 'rb').read())\n"
            "    data[data.index('张三'.encode())] ^= 0x55\n"
            "    open(path, 'wb').write(data)\n";
        // qFatal stops the whole test run if Python cannot build the file.
        const auto make = [&](const QString &kind) {
            const QString path = home.File(kind + ".xlsx");
            if (QProcess::execute("/usr/bin/python3", {"-c", script, kind, path}) != 0)
                qFatal("no %s", qPrintable(kind));
            return path;
        };
        const SheetRows far = ReadFirstSheet(make("far"));
        QCOMPARE(far.error, QString());
        // One header row plus rows 2 through 20001 gives 20001 rows. Column XFD is index 16383,
        // and 张三 comes from shared string 2.
        QCOMPARE(far.rows.size(), 20001);
        QCOMPARE(far.rows[20000].value(16383), QString("1"));
        QCOMPARE(far.rows[1].value(1), QString("张三"));
        QCOMPARE(ReadFirstSheet(make("bomb")).error,
                 QString("工作表过大（超过500万个单元格或200MB），请分成几个文件导入"));
        QCOMPARE(ReadFirstSheet(make("cut strings")).error, QString("文件已损坏：共享字符串表无法读取"));
        // A table whose bytes were changed fails its checksum: damaged, not a sheet of empty names.
        const QString altered = make("altered");
        // The flipped byte no longer matches the stored checksum, so the file is reported as
        // damaged.
        QCOMPARE(ReadFirstSheet(altered).error, QString("文件已损坏或不是Excel工作簿"));
        // The import refuses the altered file with a message starting 不能导入该文件：.
        QCOMPARE(Refusal([&] {
                     ImportMembers(home.db(), altered, MemberImport::Append);
                 }).startsWith("不能导入该文件："),
                 true);
    }

    // The import from the command line prints the window's report; a wrong sheet writes nothing and
    // ends with 2; --replace keeps a safety copy first.
    void importFromTheCommandLine() {
        TestHome home;
        home.db().Exec("insert into fy_khkhb(fykh,fyxm) values('1001','张三')");
        QString out, err;
        // Each run starts the program's binary on this home with --import, waits up to 60 seconds,
        // and keeps stdout, stderr and the exit code.
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.start(TESSALY_BINARY, QStringList{"--home", home.Path(), "--import"} + args);
            p.waitForFinished(60000);
            out = QString::fromUtf8(p.readAllStandardOutput());
            err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        const QString bad = WriteSheet(home.File("bad.xls"), kHeaders, {{"2001", "赵六"}, {"2002", ""}});
        // The bad sheet's second data row has no name, so the run exits with 2 and lists the error
        // on stderr.
        QCOMPARE(run({bad, "--replace"}), 2);
        QCOMPARE(err, QString("第3行：会员姓名为空\n导入失败，共1处错误，没有导入任何数据！\n"));
        // Although --replace was given, 1001 is still the only member, so nothing was cleared.
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh<>'0000'"), 1);
        QCOMPARE(run({WriteSheet(home.File("m.xlsx"), kHeaders, {{"2001", "赵六"}})}), 0);
        QCOMPARE(out, QString("导入成功！新增1条，替换0条，跳过空行0行\n"));
        // With --replace, 1001 and 2001 are cleared and only 3001 remains. The report adds where
        // the safety copy was written.
        QCOMPARE(run({WriteSheet(home.File("m2.xlsx"), kHeaders, {{"3001", "钱七"}}), "--replace"}), 0);
        QVERIFY2(out.startsWith("导入成功！新增1条，替换0条，跳过空行0行\n导入前的数据已备份到："),
                 qPrintable(out));
        QCOMPARE(home.db().Scalar("select group_concat(fykh) from fy_khkhb where fykh<>'0000'").toString(),
                 QString("3001"));
        const QString products =
            WriteSheet(home.File("p.xls"), {"商品名称", "所属类别"}, {{"精洗", "服务类"}});
        // The same option imports a product sheet, and its report counts 更新 instead of 替换.
        QCOMPARE(run({products}), 0);
        QCOMPARE(out, QString("导入成功！新增1条，更新0条，跳过空行0行\n"));
        // A path that does not exist also ends with 2.
        QCOMPARE(run({home.File("missing.xls")}), 2);
    }

    // Products: a name in the catalogue is updated, an unknown category or a name twice refused.
    void products() {
        TestHome home;
        // The existing 精洗 carries pyzjh JX, which the later update must keep.
        home.db().Exec(
            "insert into fy_spmcszb(sslb,spmc,pyzjh,spdw,xsdj,jhdj,spsl,zzdz,tcfs,tcl,tcje,sfcyjf,sfcykc) "
            "values('服务类','精洗','JX','次',60,0,0,0,'无提成',0,0,'是','否')");
        const QStringList headers = {"商品名称", "所属类别", "单位", "预售单价", "库存数量", "是否参与库存"};
        const QString before = TableText(home.db(), "fy_spmcszb");
        QString bad = WriteSheet(home.File("p1.xls"), headers,
                                 {{"精洗", "服务类", "次", "80"},
                                  {"蜡", "配件类"},
                                  {"精洗", "服务类"},
                                  {"水", "服务类", "", "", "", "有"}});
        // Rows 3 and 5 are reported before the repeat found on row 4. Nothing is written, so the
        // catalogue dump is unchanged.
        QCOMPARE(ImportProducts(home.db(), bad).errors,
                 (QStringList{"第3行：所属类别“配件类”不存在，请先在商品类别中添加",
                              "第5行：是否参与库存只能填写“是”或“否”", "第4行：商品名称“精洗”与第2行重复"}));
        QCOMPARE(TableText(home.db(), "fy_spmcszb"), before);
        const QString good =
            WriteSheet(home.File("p2.xlsx"), headers,
                       {{"精洗", "服务类", "次", "80", "-2"}, {"玻璃水", "服务类", "瓶", "15", "10"}});
        // 精洗 is updated in place and 玻璃水 is added. The negative stock -2 is accepted, and the new
        // product's pyzjh is derived as bls.
        const ImportReport report = ImportProducts(home.db(), good);
        QCOMPARE(report.added, 1);
        QCOMPARE(report.replaced, 1);
        QCOMPARE(home.db()
                     .Scalar("select group_concat(spmc||'|'||xsdj||'|'||spsl||'|'||sfcykc||'|'||pyzjh,';') "
                             "from fy_spmcszb")
                     .toString(),
                 QString("精洗|80.0|-2.0|否|JX;玻璃水|15.0|10.0|是|bls"));
    }

    // Through the window: two Enters append; clearing first is chosen on purpose, asked with what
    // it deletes (No by default), and writes a safety copy before anything goes.
    void window() {
        TestHome home;
        home.db().Exec(
            "insert into fy_khkhb(fykh,fyxm,kxhje,ycs,fyjf) values('1001','张三',392875.9,12,300)");
        TFormdyzl window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The file field holds the focus when the window opens.
        QCOMPARE(QApplication::focusWidget(), window.edFile);
        window.edFile->setText(WriteSheet(home.File("m.xls"), kHeaders, {{"2001", "赵六"}}));
        QTest::keyClick(window.edFile, Qt::Key_Return);
        // The second Return goes to whichever widget holds the focus after the first Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(home.messages.texts, QStringList{"导入成功！\n新增1条，替换0条，跳过空行0行"});
        // Append kept 1001 beside the new 2001.
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh in ('1001','2001')"), 2);

        window.rbReplace->setChecked(true);
        window.edFile->setText(WriteSheet(home.File("m2.xls"), kHeaders, {{"3001", "钱七"}, {"3002", ""}}));
        const QString question = "您确定要清空以前的会员资料再导入吗？";
        home.messages.Clear();
        // No is the preset answer to the clearing question, so the click below stops at the
        // question.
        home.messages.Answer(question, false);
        Click(window.btnMembers);
        // The warning counts both members, 1001 and 2001, and totals their balances, remaining
        // counts and points before asking.
        QCOMPARE(home.messages.texts,
                 QStringList{"清空以前会员将删除2位会员，连同储值余额392875.90元、剩余次数12次、"
                             "积分300分（导入前自动备份）。\n" +
                             question});
        QCOMPARE(home.messages.kinds, QList<MessageKind>{MessageKind::Destructive});
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh in ('1001','2001')"), 2);
        // A wrong sheet is refused before the copy and the clearing.
        home.messages.Answer(question, true);
        Click(window.btnMembers);
        QCOMPARE(home.messages.Last(), QString("导入失败，共1处错误，没有导入任何数据！"));
        QCOMPARE(window.mmReport->toPlainText(),
                 QString("以下1处错误，没有导入任何数据：\n第3行：会员姓名为空"));
        QVERIFY(!QDir(home.File("backup")).exists());

        home.messages.Answer(question, true);
        window.edFile->setText(WriteSheet(home.File("m3.xlsx"), kHeaders, {{"3001", "钱七"}}));
        Click(window.btnMembers);
        // The safety copy's name comes from the home's clock.
        const QString copy = home.File("backup/20260315103000devuzov-before-import.db");
        QCOMPARE(home.messages.Last(), "导入成功！\n新增1条，替换0条，跳过空行0行\n导入前的数据已备份到：" +
                                           QDir::toNativeSeparators(copy));
        QCOMPARE(CountRows(home.db(), "select * from fy_khkhb where fykh<>'0000'"), 1);
        QVERIFY(QFileInfo::exists(copy));
        // On the server the copy cannot be opened as a database, so the check ends here.
        if (TestsRunOnServer()) return;  // there the copy is an archive of the server's dump tool
        // The copy still holds both members as they stood before the clearing, including 1001's
        // balance.
        Tdbhouse before("before");
        QVERIFY(OpenDatabase(before, copy));
        QCOMPARE(before.Scalar("select group_concat(fykh||':'||kxhje) from fy_khkhb where fykh<>'0000'")
                     .toString(),
                 QString("1001:392875.9,2001:0.0"));
    }
};

QTEST_MAIN(TestImport)
#include "tst_dyzl.moc"
