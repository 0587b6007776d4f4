/*
 * Builds the exports of commissions, collected fees, withdrawals and Talvo credit movements. Each
 * one reads its movements for a period through _lirePeriode, resolves ids and owners to names, and
 * returns rows with their column titles. Cells are matched to titles by position alone, so the two
 * lists must change together. Stored codes become French labels through the tables at the top,
 * used by libelle. Reads are awaited one after another, and rows keep the order in which the
 * movements were read.
 */
#include <cmath>

#include <QHash>

#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/values/nombre.h"

namespace
{

const QString kMouvement = QStringLiteral("Mouvement");

// The code serves as its own fallback: "commission_creation" becomes its label, while a code that
// the table lacks is shown raw instead of being lost. An absent field gives an empty cell.
QString libelle(const QHash<QString, QString>& table, const Carte& d, const char* cle)
{
    const QString code = lireTexte(d, QString::fromLatin1(cle), QString(), kMouvement);
    return table.value(code, code);
}

// The table is built on the first call and kept for the life of the program, which is why a
// reference can be returned. The other label tables work the same way.
const QHash<QString, QString>& typesCommission()
{
    static const QHash<QString, QString> t{
        {QStringLiteral("commission_recharge_credit"), QStringLiteral("Recharge crédit Talvo")},
        {QStringLiteral("commission_creation"), QStringLiteral("Création boutique / parrainage")}};
    return t;
}

const QHash<QString, QString>& typesFrais()
{
    static const QHash<QString, QString> t{
        {QStringLiteral("frais_transfert_wallet"), QStringLiteral("Transfert wallet")},
        {QStringLiteral("frais_retrait_wallet"), QStringLiteral("Retrait")}};
    return t;
}

const QHash<QString, QString>& statutsRetrait()
{
    static const QHash<QString, QString> t{{QStringLiteral("valide"), QStringLiteral("Validé")},
                                           {QStringLiteral("rejete"), QStringLiteral("Rejeté")},
                                           {QStringLiteral("en_attente"), QStringLiteral("En attente")}};
    return t;
}

// One table serves both kinds of movement read by exporterMouvementsCreditTalvo, so a label
// changed here changes for the supra-admin account and for the other accounts alike.
const QHash<QString, QString>& typesMouvementCredit()
{
    static const QHash<QString, QString> t{
        {QStringLiteral("creation_monnaie"), QStringLiteral("Création")},
        {QStringLiteral("distribution_credit_talvo"), QStringLiteral("Distribution")},
        {QStringLiteral("distribution_bonus_wallet"), QStringLiteral("Distribution (bonus wallet)")},
        {QStringLiteral("recharge_supra_admin"), QStringLiteral("Recharge (supra-admin)")},
        {QStringLiteral("transfert_dealer"), QStringLiteral("Transfert (dealer → boutique)")},
        {QStringLiteral("transfert_boutique"), QStringLiteral("Transfert (vers boutique)")},
        {QStringLiteral("transfert_sortant"), QStringLiteral("Transfert sortant")},
        {QStringLiteral("transfert_entrant"), QStringLiteral("Transfert entrant")},
        {QStringLiteral("conversion_wallet"), QStringLiteral("Conversion depuis wallet")}};
    return t;
}

// A stored amount as a number, integers kept integers; 0 when absent.
Valeur montant(const Carte& d, const char* cle)
{
    return lireNombre(d, QString::fromLatin1(cle), Nombre(0), kMouvement).versValeur();
}

// An absent field reads as "", so a missing note or source leaves its cell empty.
QString texte(const Carte& d, const char* cle)
{
    return lireTexte(d, QString::fromLatin1(cle), QString(), kMouvement);
}

// A movement without a date gives "", through the empty case of _formaterDate.
QString date(const Carte& d)
{
    return ExportAdminRepository::_formaterDate(
        lireHorodatageOptionnel(d, QStringLiteral("date"), kMouvement));
}

} // namespace

Valeur ExportAdminRepository::_resoudreMontantCreditTalvo(const Carte& mouvement)
{
    // The order is the priority, and presence decides, not the amount: with total_enc 0 and
    // montant_enc 700 the result is 0, because total_enc is found first and the search stops
    // there.
    for (const char* cle : {"montant", "total_enc", "montant_enc"}) {
        const QString nom = QString::fromLatin1(cle);
        if (mouvement.contient(nom))
            return lireNombre(mouvement, nom, Nombre(0), kMouvement).versValeur();
    }
    return Valeur(0);
}

// Commissions earned by network actors and by sponsoring shops, one row per movement.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterCommissions(QDateTime debut, QDateTime fin)
{
    std::vector<InstantaneDocument> mouvements;
    const QStringList types{QStringLiteral("commission_recharge_credit"),
                            QStringLiteral("commission_creation")};
    // One query per type, appended in this order: all the recharge commissions come before all the
    // creation commissions, so the dates do not run in sequence over the whole export.
    for (const QString& type : types) {
        const RequeteCloud requete =
            m_documents.groupeCollections(QStringLiteral("mouvements_wallet"))
                .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(type));
        std::vector<InstantaneDocument> lus = co_await _lirePeriode(requete, debut, fin);
        std::move(lus.begin(), lus.end(), std::back_inserter(mouvements));
    }
    // Names of the source shops already read, by id. Several commissions often share a shop, and
    // each distinct id costs one read for the whole export.
    QHash<QString, QString> sources;
    std::vector<LigneExport> lignes;
    lignes.reserve(mouvements.size());
    for (const InstantaneDocument& m : mouvements) {
        const Carte& d = m.donnees();
        const Proprietaire p = co_await _proprietaire(m.chemin());
        const std::optional<QString> sourceId =
            lireTexteOptionnel(d, QStringLiteral("boutique_source_id"), kMouvement);
        QString source;
        if (sourceId) {
            if (!sources.contains(*sourceId)) {
                // The id is passed as the fallback, so a shop that is gone or has no name shows
                // its id, and that answer is cached like a real name.
                QCoro::Task<QString> lecture = _champDocument(QStringLiteral("boutiques/") + *sourceId,
                                                              QStringLiteral("nom_enc"), *sourceId);
                const QString nom = co_await std::move(lecture);
                sources.insert(*sourceId, nom);
            }
            source = sources.value(*sourceId);
        }
        // The position of an actor comes from its type; a shop has no such type and gets a fixed
        // text. A movement without a source shop keeps its row, with that cell empty.
        lignes.push_back(LigneExport{
            Valeur(p.nom), Valeur(p.acteur ? libellePosition(p.type) : QStringLiteral("Boutique (parrain)")),
            Valeur(libelle(typesCommission(), d, "type")), montant(d, "montant_enc"), Valeur(source),
            Valeur(date(d))});
    }
    co_return AppResultatExport({QStringLiteral("Bénéficiaire"), QStringLiteral("Position"),
                                 QStringLiteral("Type commission"), QStringLiteral("Montant"),
                                 QStringLiteral("Boutique source"), QStringLiteral("Date")},
                                std::move(lignes));
}

// Works in two passes over the same movements: the first resolves each distinct actor id once, the
// second builds the rows without any further read.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterFraisCollectes(QDateTime debut, QDateTime fin)
{
    const RequeteCloud requete(
        m_documents.collection(QStringLiteral("compte_administration/solde/mouvements")));
    const std::vector<InstantaneDocument> mouvements = co_await _lirePeriode(requete, debut, fin);
    QHash<QString, QString> acteurs;
    for (const InstantaneDocument& m : mouvements) {
        const std::optional<QString> id =
            lireTexteOptionnel(m.donnees(), QStringLiteral("acteur_source_id"), kMouvement);
        // Skips movements without a source and ids already resolved; for the ids a, b, a only two
        // names are looked up.
        if (!id || acteurs.contains(*id))
            continue;
        const QString nom = co_await _nomActeurOuBoutique(*id);
        acteurs.insert(*id, nom);
    }
    std::vector<LigneExport> lignes;
    lignes.reserve(mouvements.size());
    for (const InstantaneDocument& m : mouvements) {
        const Carte& d = m.donnees();
        const QString acteur = texte(d, "acteur_source_id");
        // The first pass has put each id present in these movements into the map, so value() finds
        // it; an empty id gives an empty cell.
        lignes.push_back(LigneExport{Valeur(libelle(typesFrais(), d, "type")), montant(d, "montant_enc"),
                                     Valeur(acteur.isEmpty() ? QString() : acteurs.value(acteur)),
                                     Valeur(date(d))});
    }
    co_return AppResultatExport({QStringLiteral("Type"), QStringLiteral("Montant"),
                                 QStringLiteral("Acteur source"), QStringLiteral("Date")},
                                std::move(lignes));
}

// Withdrawals are selected by type across all the mouvements_wallet collections, whether they sit
// under an actor or a shop; _proprietaire then tells the two apart from the path.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterRetraits(QDateTime debut, QDateTime fin)
{
    const RequeteCloud requete =
        m_documents.groupeCollections(QStringLiteral("mouvements_wallet"))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("retrait")));
    const std::vector<InstantaneDocument> mouvements = co_await _lirePeriode(requete, debut, fin);
    std::vector<LigneExport> lignes;
    lignes.reserve(mouvements.size());
    for (const InstantaneDocument& m : mouvements) {
        const Carte& d = m.donnees();
        const Proprietaire p = co_await _proprietaire(m.chemin());
        const Nombre demande = lireNombre(d, QStringLiteral("montant_enc"), Nombre(0), kMouvement);
        // The sign is dropped for display, so a withdrawal stored as -10000 and one stored as
        // 10000 both show 10000.
        const Valeur demandeAbsolu = (demande < Nombre(0) ? -demande : demande).versValeur();
        // Read as optional to tell an absent net amount from a stored 0: with -10000 requested and
        // 9800 stored the row shows 10000 and 9800, with nothing stored it shows 10000 twice, and
        // a stored 0 stays 0.
        const std::optional<Nombre> net =
            lireNombreOptionnel(d, QStringLiteral("montant_net_enc"), kMouvement);
        lignes.push_back(LigneExport{Valeur(p.acteur ? QStringLiteral("Réseau") : QStringLiteral("Boutique")),
                                     Valeur(p.nom), demandeAbsolu, montant(d, "frais_enc"),
                                     net ? net->versValeur() : demandeAbsolu,
                                     Valeur(libelle(statutsRetrait(), d, "statut")), Valeur(date(d))});
    }
    co_return AppResultatExport({QStringLiteral("Type entité"), QStringLiteral("Nom"),
                                 QStringLiteral("Montant demandé"), QStringLiteral("Frais"),
                                 QStringLiteral("Montant net"), QStringLiteral("Statut"),
                                 QStringLiteral("Date")},
                                std::move(lignes));
}

// Joins two sources under the same columns: first the movements of the supra-admin account, then
// those of every mouvements_credits_talvo collection. The two blocks are not merged by date.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterMouvementsCreditTalvo(QDateTime debut,
                                                                                    QDateTime fin)
{
    std::vector<LigneExport> lignes;
    const RequeteCloud supra(
        m_documents.collection(QStringLiteral("plateforme/compte_supra_admin/mouvements")));
    const std::vector<InstantaneDocument> compte = co_await _lirePeriode(supra, debut, fin);
    for (const InstantaneDocument& m : compte) {
        const Carte& d = m.donnees();
        // This account's movements can concern other balances; only those on the Talvo credits
        // belong in this export. The test runs after the read, so the query itself still fetches
        // the others.
        if (d.valeur(QStringLiteral("solde_concerne")) != Valeur(QStringLiteral("credits_talvo")))
            continue;
        // Here the target is an id to be resolved to a name, and the source is the account itself.
        // Without cible_id the row stays, with an empty target.
        const std::optional<QString> cibleId = lireTexteOptionnel(d, QStringLiteral("cible_id"), kMouvement);
        QString cible;
        if (cibleId)
            cible = co_await _nomActeurOuBoutique(*cibleId);
        lignes.push_back(LigneExport{Valeur(libelle(typesMouvementCredit(), d, "type")),
                                     montant(d, "montant_enc"), Valeur(QStringLiteral("Compte supra-admin")),
                                     Valeur(cible), Valeur(texte(d, "notes")), Valeur(date(d))});
    }
    const RequeteCloud comptes = m_documents.groupeCollections(QStringLiteral("mouvements_credits_talvo"));
    const std::vector<InstantaneDocument> mouvements = co_await _lirePeriode(comptes, debut, fin);
    for (const InstantaneDocument& m : mouvements) {
        const Carte& d = m.donnees();
        // In this block the target is the owner of the collection that holds the movement, found
        // from its path, while the source is the text stored in the movement.
        const Proprietaire p = co_await _proprietaire(m.chemin());
        // The amount goes through _resoudreMontantCreditTalvo because these movements may carry it
        // under different field names; the supra-admin rows above read montant_enc alone.
        lignes.push_back(LigneExport{Valeur(libelle(typesMouvementCredit(), d, "type")),
                                     _resoudreMontantCreditTalvo(d), Valeur(texte(d, "source")),
                                     Valeur(p.nom), Valeur(texte(d, "notes")), Valeur(date(d))});
    }
    co_return AppResultatExport({QStringLiteral("Type"), QStringLiteral("Montant"), QStringLiteral("Source"),
                                 QStringLiteral("Cible"), QStringLiteral("Notes"), QStringLiteral("Date")},
                                std::move(lignes));
}
