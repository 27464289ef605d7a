#pragma once
// The program's application object: no exception thrown by an event handler ends the program,
// and every window gets the shared keyboard habits (ui/keyboard.h).

#include <QApplication>

class GuardedApplication : public QApplication {
  public:
    GuardedApplication(int &argc, char **argv);
    // Delivers the event; an exception escaping its handler is shown through the message seam
    // and the event counts as handled.
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the guard shows for an exception that reached it.
QString ExceptionText(const std::exception &e);
