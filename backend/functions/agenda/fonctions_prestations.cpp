/*
 * Closes a service job. After the check of the caller's right, the job's status decides whether it
 * can be closed; the total of its linked expenses is then computed, stored on the job and
 * returned. Everything goes into one write, so the status, the total and the closing time change
 * together.
 */
#include "backend/functions/agenda/fonctions_prestations.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/money/depenses_liees.h"

namespace
{

// The job "en_cours" becomes "terminee" with the total of its linked expenses (each counted once,
// whatever its frequency), the closing time, the device and the caller.
Valeur cloturerPrestation(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString prestationId =
        arguments.identifiant(QStringLiteral("prestationId"), QStringLiteral("Prestation introuvable."));
    const QString appareilId = arguments.texte(QStringLiteral("appareilId"));

    // The right is checked before the job is read, so a caller without it does not learn whether
    // the job exists.
    DroitsBoutique(contexte, boutiqueId)
        .exiger(QStringLiteral("services_rdv"), QStringLiteral("gerer_prestations"),
                QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération."));
    const QString chemin = QStringLiteral("boutiques/%1/prestations/%2").arg(boutiqueId, prestationId);
    const std::optional<DocumentStocke> prestation = contexte.lire(chemin);
    if (!prestation)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Prestation introuvable."));
    const Valeur& statut = prestation->champs.valeur(QStringLiteral("statut"));
    // A job with a null status counts as running. Any other status than "en_cours" is refused, so
    // repeating the call on a closed job fails instead of replacing its total and closing time.
    if (!statut.estNul() && statut != Valeur(QStringLiteral("en_cours")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette prestation est déjà clôturée."));

    // Computed once: the stored total and the returned one come from the same value.
    const Nombre total = depensesLiees(contexte, boutiqueId, QStringLiteral("prestation"), prestationId);
    Ecriture e;
    e.chemin = chemin;
    e.champs = Carte{{QStringLiteral("statut"), QStringLiteral("terminee")},
                     {QStringLiteral("total_depenses_enc"), total.versValeur()},
                     {QStringLiteral("appareil_id"), appareilId},
                     {QStringLiteral("auteur_id"), contexte.appelant()->uid}};
    // The mask is built from the keys of the fields written, so a field added above is covered
    // without further change, and the job's other fields are kept.
    QList<CheminChamp> masque;
    for (const QString& champ : e.champs.cles())
        masque.append(CheminChamp{{champ}, champ});
    e.masque = masque;
    // These two times are set by the server's clock through transformations, which is why they are
    // not among the fields or in the mask.
    for (const QString& champ : {QStringLiteral("date_fin"), QStringLiteral("modif_timestamp")})
        e.transformations.append({CheminChamp{{champ}, champ}, Transformation::Genre::HeureServeur, {}, {}});
    // The job must still exist when the write is applied; otherwise the write would create a
    // partial one.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte{{QStringLiteral("totalDepenses"), total.versValeur()}};
}

} // namespace

void enregistrerFonctionsPrestations(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("cloturerPrestation"), cloturerPrestation);
}
