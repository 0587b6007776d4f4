/*
 * Builds a cash session or one of its movements from a stored document, and defines the two errors
 * with their fixed user messages. Each reader copies the id it is given, then takes the fields one
 * by one through the lecture_champs helpers, passing a label that says which kind of document is
 * being read. The first bad field throws, so a caller gets a full record or none.
 */
#include "app/data/models/caisse/app_session_caisse.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

AppSessionCaisse AppSessionCaisse::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Session de caisse");
    // Result dropped: the call stays only for its throw, which refuses a document whose statut is
    // not a text.
    lireTexteOptionnel(donnees, QStringLiteral("statut"), quoi);
    AppSessionCaisse s;
    s.id = id;
    s.employeId = lireTexte(donnees, QStringLiteral("employe_id"), QString(), quoi);
    s.dateOuverture = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_ouverture"), quoi);
    s.dateCloture = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_cloture"), quoi);
    s.fondOuvertureEnc = lireNombreOptionnel(donnees, QStringLiteral("fond_ouverture_enc"), quoi);
    s.fondClotureCompteEnc = lireNombreOptionnel(donnees, QStringLiteral("fond_cloture_compte_enc"), quoi);
    s.ecartCaisseEnc = lireNombreOptionnel(donnees, QStringLiteral("ecart_caisse_enc"), quoi);
    s.totalVentesEnc = lireNombre(donnees, QStringLiteral("total_ventes_enc"), Nombre(0), quoi);
    // Read as Nombre first because a stored number may be real while nbVentes is a qint64. A count
    // of 2.5 throws instead of being cut to 2; an absent count gives 0 and passes.
    const Nombre nb = lireNombre(donnees, QStringLiteral("nb_ventes"), Nombre(0), quoi);
    if (!nb.estEntier())
        throw ErreurValeur(QStringLiteral("%1 : le champ nb_ventes doit être un entier.").arg(quoi));
    s.nbVentes = nb.versEntier();
    s.montantAttenduEnc = lireNombreOptionnel(donnees, QStringLiteral("montant_attendu_enc"), quoi);
    s.commentaireEcart = lireTexteOptionnel(donnees, QStringLiteral("commentaire_ecart"), quoi);
    return s;
}

AppMouvementFinancierSession AppMouvementFinancierSession::depuisFirestore(const QString& id,
                                                                           const Carte& donnees)
{
    const QString quoi = QStringLiteral("Mouvement de caisse");
    AppMouvementFinancierSession m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), QString(), quoi);
    m.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    m.mode = lireTexte(donnees, QStringLiteral("mode"), QString(), quoi);
    m.date = lireDateLocaleOptionnelle(donnees, QStringLiteral("date"), quoi);
    return m;
}

SessionDejaClotureeException::SessionDejaClotureeException()
    : Erreur(QStringLiteral("Cette session est déjà clôturée."))
{
}

CommentaireEcartRequisException::CommentaireEcartRequisException()
    : Erreur(QStringLiteral("L'écart dépasse le seuil de la boutique : ajoutez un commentaire."))
{
}
