/*
 * Delivers every event inside a try block, so an exception thrown by a handler is written to
 * standard error and shown to the user instead of ending the program. The constructor also
 * installs the shared keyboard filter on the application.
 */
#include "ui/guardedapplication.h"

#include <cstdio>

#include "data/dbware.h"
#include "ui/entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {
    InstallKeyboardHabits(*this);
}

QString ExceptionText(const std::exception &e) {
    // Database and entry errors carry text meant for the user; any other exception gets a generic
    // label before its what() text.
    if (const auto *db = dynamic_cast<const DbError *>(&e)) return db->UserText();
    if (const auto *entry = dynamic_cast<const EntryError *>(&e)) return entry->text;
    return QStringLiteral("程序错误：") + QString::fromUtf8(e.what());
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tessaly: %s\n", e.what());
        ShowError(ExceptionText(e));
    } catch (...) {
        std::fprintf(stderr, "tessaly: unknown exception\n");
        ShowError(QStringLiteral("程序错误：未知的异常"));
    }
    // Reached only after a caught exception; the event is reported as handled.
    return true;
}
