#pragma once

#include <QStringList>

class QWidget;
struct OptionsDemarrage;

// Entry of the application library: runs it in the host's main window until the window is closed,
// the start-up screen first (Qt's translations, the embedded backend, the kit and the root view come
// once it is on screen), then the root view. The entry arguments (the command line without the
// program's path) are not used. Gives the exit code: 0 once the window is closed; 1, with "Failed
// to create view controller." on standard error and without running the event loop, when the first
// view cannot be made. A QApplication must exist.
int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree);
int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree, OptionsDemarrage options);

// Qt's own texts (standard dialogs and buttons) in French, from the Qt translations installed with Qt;
// false, with a warning in the log, when they are not installed. lancerTalvo loads them after the
// first frame, before the rest of the start-up.
bool installerTraductionsQt();
