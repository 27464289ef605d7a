/*
 * Builds a modal password box with a masked edit, a red hint and OK/Cancel buttons that accept or
 * reject the dialog. The dialog filters the edit's key presses, so Enter presses OK only when
 * something has been typed. showEvent puts the focus in the edit each time the box opens. The
 * caller reads Password() after exec().
 */
#include "ui/Dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/entry.h"
#include "ui/keyfilters.h"

TDialogfm::TDialogfm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
    // Longer than a password may be: one pasted too long is refused on saving, never cut.
    Edit1->setMaxLength(32);
    InstallKeyFilter(Edit1, KeyFilter::SignedDecimalEsc);
    // Installed after the key filter, so Qt runs this filter first and Enter is handled here
    // before that filter sees it.
    Edit1->installEventFilter(this);
    auto *hint = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With neither button auto-default, Enter does not press whichever button last had the focus;
    // eventFilter alone decides.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("请输入密码"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(hint, 1, 0, 1, 2);
    grid->addLayout(ButtonRow({btnOk, btnCancel}), 2, 0, 1, 2);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDialogfm::Password() const {
    return Edit1->text();
}

void TDialogfm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
}

bool TDialogfm::eventFilter(QObject *o, QEvent *e) {
    if (o == Edit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An empty edit swallows Enter, so the box neither closes nor passes Enter on to
            // QDialog.
            if (!Edit1->text().isEmpty()) btnOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
