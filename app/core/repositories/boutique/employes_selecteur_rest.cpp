/*
 * Builds the collaborator picker's entries for a shop from REST reads made in turn: the shop
 * document for the owner's uid, that owner's profile for a name, then the employees. The owner is
 * appended first, so the order of the steps is the order shown. A failed read ends the load with
 * its exception, except a permission refusal on the owner's profile.
 */
#include "app/core/repositories/boutique/employes_selecteur_rest.h"

#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/registre_listes_rest.h"

namespace
{

// A missing key and a value that is not text both give an empty string, so callers test only
// isEmpty().
QString texteChamp(const Carte& champs, const QString& cle)
{
    const Valeur* v = champs.trouver(cle);
    return v && v->estTexte() ? v->versTexte() : QString();
}

QCoro::Task<QString> nomProprietaire(QString uid)
{
    std::optional<Carte> utilisateur;
    try {
        utilisateur =
            co_await FirestoreRestLectureService::lireDocument(QStringLiteral("utilisateurs/") + uid);
    } catch (const ErreurCommitRest& e) {
        // A refused read leaves utilisateur empty and the generic label is used; another error
        // fails the whole load.
        if (!e.estPermission())
            throw;
    }
    const QString nom = utilisateur ? texteChamp(*utilisateur, QStringLiteral("nom")) : QString();
    co_return nom.isEmpty() ? QStringLiteral("Propriétaire") : nom;
}

} // namespace

QCoro::Task<ResultatChargement<EntreeEmploye>> chargerEntreesEmployes(QString boutiqueId)
{
    ResultatChargement<EntreeEmploye> resultat;
    const QString chemin = QStringLiteral("boutiques/") + boutiqueId;
    const std::optional<Carte> boutique = co_await FirestoreRestLectureService::lireDocument(chemin);
    const QString proprietaire =
        boutique ? texteChamp(*boutique, QStringLiteral("proprietaire_uid")) : QString();
    // Without a shop document or an owner uid the list starts directly with the employees.
    if (!proprietaire.isEmpty()) {
        const QString nom = co_await nomProprietaire(proprietaire);
        resultat.elements.append({proprietaire, nom + QStringLiteral(" (propriétaire)")});
    }
    const ResultatListeRest employes =
        co_await FirestoreRestLectureService::lireCollection(QStringLiteral("employes"), chemin);
    for (const DocumentRestListe& d : employes.documents) {
        const QString nom = texteChamp(d.champs, QStringLiteral("nom"));
        // An employee without a name is still listed, under the document id.
        resultat.elements.append({d.id, nom.isEmpty() ? d.id : nom});
    }
    co_return resultat;
}

std::shared_ptr<ListeRestRafraichissable<EntreeEmploye>> listeEntreesEmployes(const QString& uid,
                                                                              const QString& boutiqueId)
{
    // The loader keeps its own copy of boutiqueId, as it may run after the caller's reference is
    // gone.
    return RegistreListesRest::obtenir<EntreeEmploye>(
        uid, QStringLiteral("selecteur_employes/") + boutiqueId,
        [boutiqueId] { return chargerEntreesEmployes(boutiqueId); });
}
