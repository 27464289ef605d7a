#pragma once
// The one place that shows message boxes and asks questions. Tests replace the presenter
// with a script that records every text and answers questions.

#include <functional>

#include <QString>

class QWidget;

enum class MessageKind {
    Plain,            // OK box captioned with the application title (validation failures)
    Hint,             // OK box captioned "提示" (refusals, results)
    System,           // OK box captioned "系统" (the password dialog's checks)
    Error,            // OK box with an error icon (database and file errors)
    Question,         // Yes/No box captioned "询问"
    HintQuestion,     // Yes/No box captioned "提示"
    Destructive,      // Yes/No box captioned "询问" whose Yes deletes or replaces data: No is the default
    HintDestructive,  // the same captioned "提示"
    Status,           // a line in the main window's status bar (a hint box without one)
};

// Shows `text`; for the question kinds returns true for Yes.
using MessagePresenter = std::function<bool(MessageKind kind, const QString &text)>;

void ShowMessage(const QString &text);
void ShowHint(const QString &text);
void ShowSystem(const QString &text);
void ShowError(const QString &text);
bool AskYesNo(const QString &text);
bool AskYesNoHint(const QString &text);
// A question whose Yes deletes or replaces data: Enter and Esc answer No.
bool AskDestructive(const QString &text);
bool AskDestructiveHint(const QString &text);
// Where a finished job left its result (an exported file): said without stopping the clerk.
void ShowStatus(const QString &text);

// Replaces the presenter; an empty one restores the real message boxes.
void SetMessagePresenter(MessagePresenter presenter);

// Opens a document (help file, exported workbook) with the desktop's default program.
using DocumentOpener = std::function<bool(const QString &path)>;
bool OpenDocument(const QString &path);
void SetDocumentOpener(DocumentOpener opener);
