#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/domain/entities/app_jeton_sur_place.h"

class Carte;

// The shop's on-site mode and tablets' tokens, kept by the backend only and reached through five server
// functions. Every failure reaches the caller as SurPlaceException with the message to show.
class SurPlaceRepository final
{
public:
    QCoro::Task<bool> lireEtat(QString boutiqueId);
    // The state after the change.
    QCoro::Task<bool> definirActif(QString boutiqueId, bool actif);
    QCoro::Task<QList<AppJetonSurPlace>> lister(QString boutiqueId);
    // One call, hence one operation id, per creation: a transport retry of it creates nothing more.
    QCoro::Task<AppJetonCree> creer(QString boutiqueId, QString libelle);
    QCoro::Task<> revoquer(QString boutiqueId, QString jetonId);

private:
    static QCoro::Task<Carte> appeler(QString nom, Carte arguments);
};
