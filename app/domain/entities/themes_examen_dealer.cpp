/*
 * Keeps the exam themes in one static list, built on the first call and returned by reference, so
 * callers share it and must copy it to change it.
 */
#include "app/domain/entities/themes_examen_dealer.h"

const QStringList& themesExamenDealer()
{
    static const QStringList themes{
        QStringLiteral("Forfaits/crédits/Ovami"), QStringLiteral("Paramétrage caisse/facturation"),
        QStringLiteral("Rôles/permissions"),      QStringLiteral("Conseil sectoriel"),
        QStringLiteral("Remontée d'information"), QStringLiteral("Closing/démonstration"),
        QStringLiteral("Finance/pilotage"),       QStringLiteral("Éthique/contrat"),
        QStringLiteral("Réseau/parrainage"),
    };
    return themes;
}
