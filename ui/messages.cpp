#include "ui/messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {
MessagePresenter presenter;
DocumentOpener opener;

bool ShowBox(MessageKind kind, const QString &text) {
    QWidget *parent = QApplication::activeWindow();
    switch (kind) {
        case MessageKind::Plain:
            QMessageBox::information(parent, QApplication::applicationName(), text);
            return true;
        case MessageKind::Hint:
            QMessageBox::information(parent, QStringLiteral("提示"), text);
            return true;
        case MessageKind::Error:
            QMessageBox::critical(parent, QStringLiteral("提示"), text);
            return true;
        case MessageKind::Question:
            return QMessageBox::question(parent, QStringLiteral("询问"), text) == QMessageBox::Yes;
        case MessageKind::HintQuestion:
            return QMessageBox::question(parent, QStringLiteral("提示"), text) == QMessageBox::Yes;
    }
    return false;
}

bool Present(MessageKind kind, const QString &text) {
    return presenter ? presenter(kind, text) : ShowBox(kind, text);
}
}  // namespace

void ShowMessage(const QString &text) {
    Present(MessageKind::Plain, text);
}
void ShowHint(const QString &text) {
    Present(MessageKind::Hint, text);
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
void SetMessagePresenter(MessagePresenter p) {
    presenter = std::move(p);
}

bool OpenDocument(const QString &path) {
    if (opener) return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetDocumentOpener(DocumentOpener o) {
    opener = std::move(o);
}
