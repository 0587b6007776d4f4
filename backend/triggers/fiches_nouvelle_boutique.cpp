/*
 * Gives a new shop its first supplier and its first client. The trigger reacts to the shop
 * document alone, not to what lies under it, and returns both documents together when that
 * document is created. Each is built by its own function, and both go through one helper that adds
 * the server's time and the condition that the document must not exist yet.
 */
#include "backend/triggers/fiches_nouvelle_boutique.h"

#include <QStringList>

#include "backend/store/file_declencheurs.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/identifiant.h"

namespace
{

// modif_timestamp is a transformation rather than a field, so the server's clock sets it when the
// write is applied.
Ecriture creation(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    e.transformations.append(
        {CheminChamp{{QStringLiteral("modif_timestamp")}, QStringLiteral("modif_timestamp")},
         Transformation::Genre::HeureServeur,
         {},
         {}});
    // Makes the write a pure creation, which cannot replace an existing document.
    e.precondition.genre = Precondition::Genre::NExistePas;
    return e;
}

// The id is drawn afresh at each call, so calling twice would make two suppliers: the trigger's
// test for a creation is what keeps it to one. The debt starts at 0.
Ecriture fournisseurParDefaut(const QString& boutiqueId)
{
    return creation(QStringLiteral("boutiques/%1/fournisseurs/%2").arg(boutiqueId, genererIdDocument()),
                    Carte{
                        {QStringLiteral("raison_sociale"), QStringLiteral("Fournisseur par défaut")},
                        {QStringLiteral("contact"), nullptr},
                        {QStringLiteral("telephone"), nullptr},
                        {QStringLiteral("email"), nullptr},
                        {QStringLiteral("pays"), nullptr},
                        {QStringLiteral("devise"), nullptr},
                        {QStringLiteral("conditions_paiement"), nullptr},
                        {QStringLiteral("statut"), QStringLiteral("actif")},
                        {QStringLiteral("solde_dette_enc"), 0},
                        {QStringLiteral("appareil_id"), nullptr},
                        {QStringLiteral("auteur_id"), nullptr},
                    });
}

// Recognised by est_client_divers rather than by its name. It draws a new id at each call, like
// the supplier.
Ecriture clientDivers(const QString& boutiqueId, const Carte& boutique)
{
    // The shop's owner becomes the author; an owner that is missing or not a text gives null.
    const Valeur proprietaire = boutique.valeur(QStringLiteral("proprietaire_uid"));
    return creation(
        QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, genererIdDocument()),
        Carte{
            {QStringLiteral("nom"), QStringLiteral("Client Divers")},
            {QStringLiteral("prenom"), nullptr},
            {QStringLiteral("email"), nullptr},
            {QStringLiteral("telephone"), nullptr},
            {QStringLiteral("date_naissance"), nullptr},
            {QStringLiteral("adresse"), nullptr},
            {QStringLiteral("notes"), nullptr},
            {QStringLiteral("points_fidelite"), 0},
            {QStringLiteral("niveau_fidelite"), QStringLiteral("bronze")},
            {QStringLiteral("solde_avoir"), 0},
            {QStringLiteral("solde_creance_enc"), 0},
            {QStringLiteral("code_parrain"), nullptr},
            {QStringLiteral("parrain_id"), nullptr},
            {QStringLiteral("qr_code"), nullptr},
            {QStringLiteral("carte_num"), nullptr},
            {QStringLiteral("statut"), QStringLiteral("actif")},
            {QStringLiteral("nb_visites"), 0},
            {QStringLiteral("ca_cumule_enc"), 0},
            {QStringLiteral("date_derniere_visite"), nullptr},
            {QStringLiteral("est_client_divers"), true},
            {QStringLiteral("appareil_id"), QStringLiteral("appareil-inconnu")},
            {QStringLiteral("auteur_id"), proprietaire.estTexte() ? proprietaire : Valeur(nullptr)},
        });
}

} // namespace

Declencheur declencheurFichesNouvelleBoutique()
{
    return Declencheur{
        [](const QString& chemin) {
            // Two segments exactly: boutiques/b1 matches, boutiques/b1/clients/c1 does not.
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 2 && s[0] == QLatin1String("boutiques");
        },
        [](MagasinDocuments&, const TravailDeclencheur& travail) -> QList<Ecriture> {
            // A shop document rewritten or deleted makes nothing: only its creation does.
            if (travail.avant || !travail.apres)
                return {};
            const QString boutiqueId = travail.chemin.section(QLatin1Char('/'), 1, 1);
            return {fournisseurParDefaut(boutiqueId), clientDivers(boutiqueId, *travail.apres)};
        },
    };
}
