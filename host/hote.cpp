#include "host/hote.h"

#include <QApplication>

#include "app/main.h"
#include "app/presentation/theme/base_polices.h"
#include "host/arguments_entree.h"
#include "host/fenetre_principale.h"
#include "host/metadonnees_talvo.h"

int lancerHote(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The name decides the data and settings folders: it stays "Talvo".
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QApplication::setApplicationVersion(MetadonneesTalvo::version);
    // The installed menu entry (talvo.desktop), which gives its icon to the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("talvo"));
    // Filled on a worker while the window and the start-up screen are made.
    remplirBasePolices();
    FenetrePrincipale fenetre;
    return lancerTalvo(fenetre, argumentsEntree(QApplication::arguments()));
}
