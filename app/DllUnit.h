#pragma once
// The binding to the dialog library libCorvane.so: its dialogs are shown by export name.
#include <QString>
#include <QStringList>

class QWidget;

// The file name of the dialog library in the install folder.
QString DialogLibraryFileName();

// The window the library's dialogs belong to: the program's main window, set by the entry.
void SetDllOwnerWindow(QWidget* window);
QWidget* DllOwnerWindow();

// Where the dialog library is looked for, in this order: the install folder, then the
// program's own folder (when it is another).
QStringList DialogLibraryCandidates();

// Shows one dialog of the library modally and returns when it is closed. The first of the
// candidates that exists and loads is used; when none does, or the library lacks the export,
// an error box names the files looked for. The library is loaded once and never unloaded.
void ShowDllForm(const QString& exportName);
// ShowDllForm over the given library paths, tried in order.
void ShowDllFormFrom(const QStringList& candidates, const QString& exportName);

// How many times a library file was actually loaded in this process (for the tests).
int DllLoadCount();
