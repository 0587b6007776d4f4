#include "app/main.h"

#include <QApplication>

#include "app/presentation/demarrage/demarrage_application.h"
#include "platform/state/tache_detachee.h"

int lancerTalvo(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    DemarrageApplication demarrage(OptionsDemarrage::depuisEnvironnement());
    lancerDetache(demarrage.demarrer(), &application);
    return QApplication::exec();
}
