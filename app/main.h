#pragma once

#include <functional>

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include "app/screens.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class Tloginfm;

// Tessaly — the main frame: menu, navigation panel, background, status bar.
class TFormmain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFormmain(QWidget *parent = nullptr);
    ~TFormmain() override;

    // Start-up steps run when the window is first shown; false after "data error".
    bool StartUp();
    // Login dialog, then rights, status bar and reminder check. Started by Timer1.
    void RunLoginSequence();
    // Rights, status bar and the loggedIn signal once a login succeeds.
    void AfterLogin();
    // Ties a login dialog to this frame: AfterLogin on success, closing when it is abandoned.
    void WireLogin(Tloginfm &login);

    QAction *MenuEntry(const QString &internalName) const;
    QMenu *TopMenu(const QString &internalName) const;
    QList<QMenu *> TopMenus() const { return topMenus_; }
    QToolButton *NavigationButton(const QString &caption) const;
    QLabel *Panel(int index) const { return panels_[index]; }
    QMdiArea *MdiArea() const { return mdi_; }
    QTimer *Timer1 = nullptr;
    QPushButton *bitxtts = nullptr;

    // Puts a working window into the frame, at the top left corner of the working area in its
    // own size (cut to the area) unless it is meant to fill it; it is freed when closed.
    void ShowChild(QWidget *window, Placement placement = Placement::TopLeft);
    // What a menu entry or navigation button opens (the registry of app/screens.h).
    void SetOpener(const QString &entry, std::function<void()> opener);
    // Every menu entry and navigation button opens its window here, after the rights check.
    void OpenEntry(const QString &entry);
    // The reminder check after login and on "提醒信息查询": the reminders window when anything is
    // due today, nothing otherwise.
    void ShowReminders();

    // The menu entry of the screen the clerk works in, for its help page; "main" for none.
    QString ActiveHelpEntry() const;

  signals:
    void loggedIn();

  protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private:
    void BuildMenu();
    void BuildNavigation();
    void BuildStatusBar();
    void ShowHelpDocument();
    void ShowContactWindow();

    QMdiArea *mdi_ = nullptr;
    QList<QMenu *> topMenus_;
    QLabel *panels_[5] = {};
    QHash<QString, QToolButton *> navButtons_;
    QHash<QString, std::function<void()>> openers_;
    bool started_ = false;
};

// Asks every window other than the main window to close.
void CloseOtherWindows();

// Enables the entries of the first six menus that `op` holds rights to, disables the rest.
void ApplyMenuRights(TFormmain &main, const QString &op);
// Closes the windows of the menu whose right `op` no longer holds.
void CloseWindowsWithoutRight(const QString &op);

// Opens the one instance of a window class, creating it when its reference is empty.
// Returns the window and whether it was newly created.
template <class W, class Make>
std::pair<W *, bool> OpenSingle(QPointer<W> &ref, Make make) {
    CloseOtherWindows();
    const bool created = ref.isNull();
    if (created) ref = make();
    return {ref.data(), created};
}

extern TFormmain *Formmain;
