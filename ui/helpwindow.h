#pragma once
// The help document "汽车会员操作说明": HTML pages shipped with the program, shown in a window of
// its own with contents, back and forward, and a search over every page.

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

// The help's folder: share/tessaly/help of an installed program, else help beside the program.
QString HelpDir();
// Tests: the help is read from `folder`; empty restores the default.
void SetHelpDir(const QString &folder);
// "page.html#anchor" of the screen `entry` as help/pages.tsv lists it; the contents when the
// screen has no line of its own.
QString HelpPageFor(const QString &folder, const QString &entry);

// The entry of pages.tsv a window's help page is listed under: F1 in the window, or in any window
// it owns without an entry of its own, opens that page.
void SetHelpEntry(QWidget *window, const QString &entry);
// The entry of `widget` or of the nearest window above it; empty when none has one.
QString HelpEntryOf(const QWidget *widget);

struct HelpHit {
    QString page;   // file name
    QString title;  // the page's <title>
};
// The pages holding `text` (letter case ignored), in the order of the contents.
QList<HelpHit> SearchHelp(const QString &folder, const QString &text);

// 软件操作帮助
class THelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit THelpWindow(const QString &folder, QWidget *parent = nullptr);
    // Shows "page.html#anchor".
    void Open(const QString &page);

    QLineEdit *edSearch = nullptr;
    QListWidget *listHits = nullptr;
    QTextBrowser *browser = nullptr;
    QPushButton *btnContents = nullptr, *btnBack = nullptr, *btnForward = nullptr;

  protected:
    void keyPressEvent(QKeyEvent *e) override;

  private:
    void Search();
    void OpenHit();

    QString folder_;
};
