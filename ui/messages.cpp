/*
 * Sends every message and question through one presenter. Each public function maps to a
 * MessageKind and calls Present. Present uses the installed presenter when one is set and
 * otherwise builds a QMessageBox through ShowBox. ShowBox picks the caption, icon and buttons for
 * each kind, and for the question kinds turns the answer into true for Yes. Opening a document
 * works the same way: a replaceable opener falls back to the desktop's default program. An empty
 * value given to either setter brings back the real behaviour.
 */
#include "ui/messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>

namespace {
// Empty until SetMessagePresenter installs one; while it is empty, Present falls back to ShowBox.
MessagePresenter presenter;
DocumentOpener opener;

// Returns the button pressed, as given by exec(). With defaultNo set, Enter answers No. Whenever
// No is among the buttons, Esc and closing the box also answer No, so they never count as Yes.
int ShowBoxOf(QMessageBox::Icon icon, const QString &title, const QString &text,
              QMessageBox::StandardButtons buttons, bool defaultNo = false) {
    QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
    if (buttons & QMessageBox::Yes) box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    if (buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
    // A short text makes a box so narrow that its title bar cuts the caption.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(box.fontMetrics().horizontalAdvance(title) + 160, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

// The first visible QMainWindow among the top-level widgets, or null when none is shown.
QMainWindow *MainWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible()) return main;
    return nullptr;
}

bool ShowBox(MessageKind kind, const QString &text) {
    const QString hint = QStringLiteral("提示");
    switch (kind) {
        case MessageKind::Status:
            if (QMainWindow *main = MainWindow()) {
                // The text stays for 30000 ms, that is 30 seconds; with no visible main window the
                // code below shows a hint box instead.
                main->statusBar()->showMessage(text, 30000);
                return true;
            }
            ShowBoxOf(QMessageBox::Information, hint, text, QMessageBox::Ok);
            return true;
        case MessageKind::Plain:
            ShowBoxOf(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok);
            return true;
        case MessageKind::Hint:
            ShowBoxOf(QMessageBox::Information, hint, text, QMessageBox::Ok);
            return true;
        case MessageKind::System:
            ShowBoxOf(QMessageBox::Information, QStringLiteral("系统"), text, QMessageBox::Ok);
            return true;
        case MessageKind::Error:
            ShowBoxOf(QMessageBox::Critical, hint, text, QMessageBox::Ok);
            return true;
        case MessageKind::Question:
            return ShowBoxOf(QMessageBox::Question, QStringLiteral("询问"), text,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        case MessageKind::Destructive:
            return ShowBoxOf(QMessageBox::Warning, QStringLiteral("询问"), text,
                             QMessageBox::Yes | QMessageBox::No, true) == QMessageBox::Yes;
        case MessageKind::HintDestructive:
            return ShowBoxOf(QMessageBox::Warning, hint, text, QMessageBox::Yes | QMessageBox::No, true) ==
                   QMessageBox::Yes;
        case MessageKind::HintQuestion:
            return ShowBoxOf(QMessageBox::Question, hint, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
    }
    // Each case above returns, so only a value outside the enum gets here, and it reads as No.
    return false;
}

bool Present(MessageKind kind, const QString &text) {
    // The presenter's result is passed through for every kind; the Show functions below drop it,
    // and only the Ask functions use it.
    return presenter ? presenter(kind, text) : ShowBox(kind, text);
}
}  // namespace

void ShowMessage(const QString &text) {
    Present(MessageKind::Plain, text);
}
void ShowHint(const QString &text) {
    Present(MessageKind::Hint, text);
}
void ShowSystem(const QString &text) {
    Present(MessageKind::System, text);
}
void ShowError(const QString &text) {
    Present(MessageKind::Error, text);
}
bool AskYesNo(const QString &text) {
    return Present(MessageKind::Question, text);
}
bool AskYesNoHint(const QString &text) {
    return Present(MessageKind::HintQuestion, text);
}
bool AskDestructive(const QString &text) {
    return Present(MessageKind::Destructive, text);
}
bool AskDestructiveHint(const QString &text) {
    return Present(MessageKind::HintDestructive, text);
}
void ShowStatus(const QString &text) {
    Present(MessageKind::Status, text);
}
void SetMessagePresenter(MessagePresenter p) {
    // An empty function restores ShowBox, because Present tests it for emptiness.
    presenter = std::move(p);
}

bool OpenDocument(const QString &path) {
    // An installed opener replaces the desktop call entirely, and its result is returned
    // unchanged.
    if (opener) return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetDocumentOpener(DocumentOpener o) {
    opener = std::move(o);
}
