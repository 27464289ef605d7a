/*
 * Qt Test cases for the program's small dialogs: the date picker and PickDate, the numeric
 * password box, the key filters of number boxes, yes/no questions, Qt's Chinese translations,
 * print preview zoom and the working notice. Every test starts with the clock pinned to 31 Jan
 * 2026 09:00 by init, so a picker opened without a date shows that day. Modal windows are driven
 * by registering an OnNextModal action before the call that opens them, since that call blocks
 * until the window closes. Arrive feeds text to a box without key presses.
 */
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "core/clock.h"
#include "support/testenv.h"
#include "ui/Dialog.h"
#include "ui/Pickdate.h"
#include "ui/keyfilters.h"
#include "ui/messages.h"
#include "ui/printout.h"
#include "ui/translations.h"
#include "ui/ts.h"

namespace {
// Text that reaches a box without key presses: pasted, inserted as a drop does, or committed by
// an input method.
void Arrive(QLineEdit *box, const QString &way, const QString &text) {
    // Any way other than "paste" or "insert" falls through to the input method commit below, as
    // the "input method" rows use.
    if (way == QLatin1String("paste")) {
        Paste(box, text);
        return;
    }
    if (way == QLatin1String("insert")) {
        box->insert(text);
        return;
    }
    // A commit string with no preedit arrives as an input method's final text and sends no key
    // events, so these rows show what the filter does with text that skips key presses.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}
}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    // Tests that read today's date see 31 Jan 2026; cleanup then calls PinClock with a null
    // QDateTime.
    void init() { PinClock(QDateTime(QDate(2026, 1, 31), QTime(9, 0))); }
    void cleanup() { PinClock(QDateTime()); }

    void datePickerMoves_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("expected");
        // The day is clamped to the target month's length: 31 Jan 2026 plus a month gives 28 Feb,
        // in leap 2024 it gives 29 Feb, and 29 Feb 2024 minus a year gives 28 Feb 2023. From 28
        // Feb the next month keeps day 28.
        QTest::newRow("31 Jan, next month") << QDate(2026, 1, 31) << "btnNextMonth" << QDate(2026, 2, 28);
        QTest::newRow("31 Jan, next month, leap")
            << QDate(2024, 1, 31) << "btnNextMonth" << QDate(2024, 2, 29);
        QTest::newRow("28 Feb keeps its day") << QDate(2026, 2, 28) << "btnNextMonth" << QDate(2026, 3, 28);
        QTest::newRow("31 Mar, previous month") << QDate(2026, 3, 31) << "btnPrevMonth" << QDate(2026, 2, 28);
        QTest::newRow("15 Jan, previous month")
            << QDate(2026, 1, 15) << "btnPrevMonth" << QDate(2025, 12, 15);
        QTest::newRow("next year") << QDate(2026, 1, 31) << "btnNextYear" << QDate(2027, 1, 31);
        QTest::newRow("29 Feb, previous year") << QDate(2024, 2, 29) << "btnPrevYear" << QDate(2023, 2, 28);
    }
    void datePickerMoves() {
        QFETCH(QDate, start);
        QFETCH(QString, button);
        QFETCH(QDate, expected);
        TBrDateForm picker;
        picker.SetDate(start);
        // The button is found by object name, so each row's text must match the picker's object
        // name exactly.
        QTest::mouseClick(picker.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(picker.Date(), expected);
        // The three labels are joined without separators or padding: for 2026-02-28 both sides
        // read "2026228".
        QCOMPARE(picker.lblYear->text() + picker.lblMonth->text() + picker.lblDay->text(),
                 QString::number(expected.year()) + QString::number(expected.month()) +
                     QString::number(expected.day()));
    }

    void datePickerOpensOnTodayAndEnterGoesToOk() {
        TBrDateForm picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The picker opens on the pinned clock's date.
        QCOMPARE(picker.Date(), QDate(2026, 1, 31));
        QVERIFY(picker.MonthCalendar1->isAncestorOf(QApplication::focusWidget()));
        // Return on the calendar must not accept; the checks below expect the picker to stay open
        // with focus moved to OK, and a second Return there accepts it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(picker.isVisible());
        QCOMPARE(QApplication::focusWidget(), picker.btnOk);
        QTest::keyClick(picker.btnOk, Qt::Key_Return);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }

    void pickDateFillsFieldOrLeavesIt() {
        QWidget form;
        auto *edit = new QLineEdit(QStringLiteral("2025-05-05"), &form);
        auto *next = new QLineEdit(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The picker is closed after a month move, so PickDate returns false and the field keeps
        // its text.
        OnNextModal([](QWidget *w) {
            auto *picker = qobject_cast<TBrDateForm *>(w);
            QTest::mouseClick(picker->btnNextMonth, Qt::LeftButton);
            QTest::mouseClick(picker->btnClose, Qt::LeftButton);
        });
        QVERIFY(!PickDate(edit, next));
        QCOMPARE(edit->text(), QStringLiteral("2025-05-05"));

        OnNextModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
        QVERIFY(!PickDate(edit, next));
        QCOMPARE(edit->text(), QStringLiteral("2025-05-05"));

        // The expected 2026-02-28 is one month on from the pinned 31 Jan 2026, not from the
        // field's 2025-05-05, so the picker starts from today. After OK the focus moves on to
        // `next`.
        OnNextModal([](QWidget *w) {
            auto *picker = qobject_cast<TBrDateForm *>(w);
            QTest::mouseClick(picker->btnNextMonth, Qt::LeftButton);
            QTest::mouseClick(picker->btnOk, Qt::LeftButton);
        });
        QVERIFY(PickDate(edit, next));
        QCOMPARE(edit->text(), QStringLiteral("2026-02-28"));
        QCOMPARE(form.focusWidget(), next);
    }

    // Too long a password is kept whole, for the save to refuse it.
    void passwordBoxIsMaskedAndNumeric() {
        TDialogfm box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Letters are dropped while '-' and '.' pass: "12a-b.34567" becomes the nine characters
        // "12-.34567", shown as nine asterisks.
        QTest::keyClicks(box.Edit1, QStringLiteral("12a-b.34567"));
        QCOMPARE(box.Password(), QStringLiteral("12-.34567"));
        QCOMPARE(box.Edit1->displayText(), QStringLiteral("*********"));
        QTest::keyClick(box.Edit1, Qt::Key_Return);
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // A question whose Yes deletes or replaces data is answered No by Enter and by Esc; an ordinary
    // one keeps Yes on Enter.
    void destructiveQuestionsDefaultToNo() {
        // Both Return and Escape must give false for a destructive question.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            OnNextModal([key](QWidget *box) { QTest::keyClick(box, key); });
            QVERIFY(!AskDestructive(QStringLiteral("您确定要初始化吗？")));
        }
        OnNextModal([](QWidget *box) {
            // The ordinary question must be a QMessageBox, where Return takes the default Yes.
            QVERIFY(qobject_cast<QMessageBox *>(box));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(AskYesNo(QStringLiteral("您是否需要打印次报表")));
    }

    void numberBoxTakesOnlyWhatItsFilterTakes_data() {
        QTest::addColumn<KeyFilter>("filter");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        // A paste or drop the filter cannot take is refused whole, not trimmed: "-100" leaves ""
        // rather than "100", and "8\t9" leaves "" rather than "89". Accepted text goes in at the
        // cursor: "5" then "0.5" gives "50.5".
        QTest::newRow("unsigned, pasted negative") << KeyFilter::UnsignedDecimal << "paste"
                                                   << ""
                                                   << "-100"
                                                   << "";
        QTest::newRow("unsigned, pasted minus after a number") << KeyFilter::UnsignedDecimalEsc << "paste"
                                                               << "5"
                                                               << "-"
                                                               << "5";
        QTest::newRow("unsigned, pasted number") << KeyFilter::UnsignedDecimal << "paste"
                                                 << "5"
                                                 << "0.5"
                                                 << "50.5";
        QTest::newRow("unsigned, pasted spaces") << KeyFilter::UnsignedDecimal << "paste"
                                                 << ""
                                                 << "   "
                                                 << "";
        QTest::newRow("unsigned, dropped full-width digits") << KeyFilter::UnsignedDecimal << "insert"
                                                             << ""
                                                             << "１２"
                                                             << "";
        QTest::newRow("unsigned, input method minus") << KeyFilter::UnsignedDecimalEsc << "input method"
                                                      << "3"
                                                      << "-7"
                                                      << "3";
        QTest::newRow("signed, pasted negative") << KeyFilter::SignedDecimal << "paste"
                                                 << ""
                                                 << "-8"
                                                 << "-8";
        QTest::newRow("signed, pasted tab") << KeyFilter::SignedDecimal << "paste"
                                            << ""
                                            << "8\t9"
                                            << "";
        QTest::newRow("signed, input method letters") << KeyFilter::SignedDecimal << "input method"
                                                      << "1"
                                                      << "abc"
                                                      << "1";
        QTest::newRow("signed esc, pasted letters") << KeyFilter::SignedDecimalEsc << "paste"
                                                    << ""
                                                    << "abcdefg"
                                                    << "";
    }

    void numberBoxTakesOnlyWhatItsFilterTakes() {
        QFETCH(KeyFilter, filter);
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QLineEdit box(before);
        InstallKeyFilter(&box, filter);
        // Moving the cursor to the end, without selecting, makes the arrival append to `before`
        // rather than replace it.
        box.end(false);
        Arrive(&box, way, text);
        QCOMPARE(box.text(), after);
    }

    void passwordBoxRefusesPastedLetters() {
        TDialogfm box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Nothing of a letters-only paste is kept, so the following Return finds no text and
        // leaves the box open.
        Paste(box.Edit1, QStringLiteral("abcdefg"));
        QCOMPARE(box.Password(), QString());
        QTest::keyClick(box.Edit1, Qt::Key_Return);
        QVERIFY(box.isVisible());  // nothing to confirm
        // Nine digits are kept whole; the password box does not cut them to a length.
        Paste(box.Edit1, QStringLiteral("123456789"));
        QCOMPARE(box.Password(), QStringLiteral("123456789"));  // whole: the save refuses it
    }

    void passwordBoxEnterNeedsText() {
        TDialogfm box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Return with an empty box does nothing.
        QTest::keyClick(box.Edit1, Qt::Key_Return);
        QVERIFY(box.isVisible());
        QTest::keyClicks(box.Edit1, QStringLiteral("99"));
        // Cancel rejects, yet Password still returns what was typed, so callers must go by the
        // result.
        QTest::mouseClick(box.btnCancel, Qt::LeftButton);
        QCOMPARE(box.result(), int(QDialog::Rejected));
        QCOMPARE(box.Password(), QStringLiteral("99"));
    }

    void qtOwnButtonsSpeakChinese() {
        // The Qt translations must load before Qt's own buttons are built, or they keep their
        // English texts.
        QVERIFY(LoadQtChineseTranslations());
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QDialogButtonBox ok(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(ok.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // The file dialog's type column, which Qt's translation leaves in English.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
    }

    // The preview's own start-up must not put it back to a whole page at 44 %.
    void printPreviewOpensAtPageWidth() {
        QPrinter printer(QPrinter::HighResolution);
        // PDF output lets the preview run with no printer installed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintPreviewDialog dialog(&printer);
        // The paint handler draws one line of text so the preview has a page to lay out.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [](QPrinter *p) {
            QPainter painter(p);
            painter.drawText(100, 100, "x");
        });
        OpenAtPageWidth(dialog);
        dialog.show();
        // The short wait lets the preview's own start-up run after OpenAtPageWidth, so the zoom
        // check below sees the mode that survives it.
        QTest::qWait(50);
        auto *preview = dialog.findChild<QPrintPreviewWidget *>();
        QVERIFY(preview);
        QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
        // ... scrolled to the top of the page, where a voucher's text is.
        auto *view = preview->findChild<QGraphicsView *>();
        QVERIFY(view);
        // The scroll range is waited for first, so the view is known to be taller than the window
        // at page width; only then does a value at the minimum mean the top of the page.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
        dialog.close();

        // An 80 mm roll's voucher: the whole page.
        printer.setPageSize(QPageSize(QSizeF(80, 120), QPageSize::Millimeter, "roll", QPageSize::ExactMatch));
        QPrintPreviewDialog roll(&printer);
        OpenAtPageWidth(roll);
        QCOMPARE(roll.findChild<QPrintPreviewWidget *>()->zoomMode(), QPrintPreviewWidget::FitInView);
    }

    void infoBoxShowsWhileWorkingAndClosesOnError() {
        // The exception leaves the notice's scope just as a failed task would; the checks after
        // the catch expect that exit to hide the box and stop its animation.
        try {
            WorkingNotice notice(QStringLiteral("系统正在进行数据备份,请稍候..."));
            QVERIFY(InfoBox()->isVisible());
            QCOMPARE(InfoBox()->Label1->text(), QStringLiteral("系统正在进行数据备份,请稍候..."));
            QVERIFY(InfoBox()->Animate1->IsPlaying());
            throw std::runtime_error("work failed");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!InfoBox()->isVisible());
        QVERIFY(!InfoBox()->Animate1->IsPlaying());
    }
};

// QTEST_MAIN builds the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
