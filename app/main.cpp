#include "app/main.h"

#include <QApplication>

#include "app/core/demarrage/demarrage_application.h"

int lancerTalvo(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    DemarrageApplication demarrage(OptionsDemarrage::depuisEnvironnement());
    QCoro::connect(demarrage.demarrer(), &application, [] {});
    return QApplication::exec();
}
