#include "app/main.h"

#include <cstdio>

#include <QApplication>
#include <QDebug>
#include <QWidget>

#include "app/presentation/demarrage/demarrage_application.h"
#include "platform/state/tache_detachee.h"

int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree)
{
    return lancerTalvo(fenetre, argumentsEntree, OptionsDemarrage::depuisEnvironnement());
}

int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree, OptionsDemarrage options)
{
    Q_UNUSED(argumentsEntree);
    options.fenetreHote = &fenetre;
    DemarrageApplication demarrage(std::move(options));
    try {
        demarrage.ouvrir();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Démarrage : première vue impossible :" << e.what();
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return 1;
    }
    lancerDetache(demarrage.demarrer(), &fenetre);
    return QApplication::exec();
}
