#pragma once

#include <QList>
#include <QString>

class Carte;
class ContexteFonction;

// One client file linked to a client account: a shop and its client file.
struct FicheLiee {
    QString boutiqueId;
    QString clientId;
};

// The linked files of a client-account document (fiches_liees), the incomplete entries left out.
QList<FicheLiee> fichesLiees(const Carte& compte);
// The linked files of the caller's client account; PERMISSION_DENIED without one.
QList<FicheLiee> fichesDuCompte(ContexteFonction& contexte);
// The caller's file in the shop; PERMISSION_DENIED when the shop is not one of its linked files.
FicheLiee ficheDansBoutique(ContexteFonction& contexte, const QString& boutiqueId);
