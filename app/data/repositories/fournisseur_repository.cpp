/*
 * Reads a shop's suppliers from either the backend collection or the local database, and writes
 * them along two paths. Creation and modification build a map of fields and hand it to the
 * offline-aware writer with a callback, ecrireLocal, that turns the map into a row of the local
 * table. Status changes use neither the writer nor the callback and go straight to the backend
 * document. ecrireLocal therefore meets two shapes of map: with a status from a creation, without
 * one from a modification.
 */
#include "app/data/repositories/fournisseur_repository.h"

#include <algorithm>

#include "app/data/repositories/offline_aware_write_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/models/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"

namespace
{
// The writer takes this bare name, with the shop id as a separate argument; direct access to the
// backend needs the full path from cheminFournisseurs.
const QString collectionFournisseurs = QStringLiteral("fournisseurs");

QString cheminFournisseurs(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/fournisseurs").arg(boutiqueId);
}

// Builds the map shared by creation and modification. The seven keys go in even when a text is
// absent, so a modification without a telephone sends null and erases the old number; leaving the
// key out would keep it.
Carte champsTextes(const QString& raisonSociale,
                   const std::optional<QString>& contact,
                   const std::optional<QString>& telephone,
                   const std::optional<QString>& email,
                   const std::optional<QString>& pays,
                   const std::optional<QString>& devise,
                   const std::optional<QString>& conditionsPaiement)
{
    Carte donnees;
    donnees.inserer(QStringLiteral("raison_sociale"), raisonSociale);
    donnees.inserer(QStringLiteral("contact"), texteOuNul(contact));
    donnees.inserer(QStringLiteral("telephone"), texteOuNul(telephone));
    donnees.inserer(QStringLiteral("email"), texteOuNul(email));
    donnees.inserer(QStringLiteral("pays"), texteOuNul(pays));
    donnees.inserer(QStringLiteral("devise"), texteOuNul(devise));
    donnees.inserer(QStringLiteral("conditions_paiement"), texteOuNul(conditionsPaiement));
    return donnees;
}
} // namespace

FournisseurRepository::FournisseurRepository(BaseDocuments& documents,
                                             std::shared_ptr<OfflineAwareWriteService> ecriture,
                                             std::shared_ptr<AppDatabase> database)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
{
}

Flux<QList<AppFournisseur>> FournisseurRepository::ecouterFournisseurs(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppFournisseur>(m_documents, cheminFournisseurs(boutiqueId),
                                                    &AppFournisseur::depuisFirestore);
}

Flux<QList<FournisseursTableData>>
FournisseurRepository::ecouterFournisseursAdaptatif(const QString& boutiqueId) const
{
    return m_database->fournisseursDao().ecouterFournisseurs(boutiqueId);
}

QCoro::Task<> FournisseurRepository::creerFournisseur(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString raisonSociale,
                                                      std::optional<QString> contact,
                                                      std::optional<QString> telephone,
                                                      std::optional<QString> email,
                                                      std::optional<QString> pays,
                                                      std::optional<QString> devise,
                                                      std::optional<QString> conditionsPaiement)
{
    Carte donnees = champsTextes(raisonSociale, contact, telephone, email, pays, devise, conditionsPaiement);
    // Status and opening balance are added here rather than in champsTextes: in the shared map
    // they would make a plain modification reset the debt to 0 and reactivate an inactive
    // supplier.
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("actif"));
    donnees.inserer(QStringLiteral("solde_dette_enc"), 0);
    ajouterAuteur(donnees, auteurUid);
    // The callback keeps this, so the repository must still exist when the writer calls it. The
    // shop id is captured by value, and ecrireLocal takes its arguments by value too, so its
    // coroutine owns copies that outlast the references received here.
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId](const QString& id, Carte& champs) {
        return ecrireLocal(boutiqueId, id, champs);
    };
    // The string the writer yields is not passed on; the caller learns that the creation ended, or
    // gets its exception.
    QCoro::Task<QString> creation =
        m_ecriture->creer(boutiqueId, collectionFournisseurs, std::move(donnees), std::move(locale));
    co_await std::move(creation);
}

QCoro::Task<> FournisseurRepository::modifierFournisseur(QString auteurUid,
                                                         QString boutiqueId,
                                                         QString fournisseurId,
                                                         std::optional<Horodatage> modifTimestampConnu,
                                                         QString raisonSociale,
                                                         std::optional<QString> contact,
                                                         std::optional<QString> telephone,
                                                         std::optional<QString> email,
                                                         std::optional<QString> pays,
                                                         std::optional<QString> devise,
                                                         std::optional<QString> conditionsPaiement)
{
    Carte donnees = champsTextes(raisonSociale, contact, telephone, email, pays, devise, conditionsPaiement);
    ajouterAuteur(donnees, auteurUid);
    // Same callback as for a creation, but this map has no statut, which sends ecrireLocal to the
    // cached row to find one.
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId](const QString& id, Carte& champs) {
        return ecrireLocal(boutiqueId, id, champs);
    };
    // modifTimestampConnu is handed to the writer as received, none included; nothing here
    // compares it with the stored document.
    QCoro::Task<> modification =
        m_ecriture->modifier(boutiqueId, collectionFournisseurs, fournisseurId, std::move(donnees),
                             std::move(locale), modifTimestampConnu);
    co_await std::move(modification);
}

QCoro::Task<>
FournisseurRepository::desactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId)
{
    // Not a coroutine: it returns the task of ecrireStatut, with the document reference built
    // before the call returns. The supplier's document stays in place, so reactiverFournisseur can
    // set the status back.
    return ecrireStatut(m_documents,
                        m_documents.collection(cheminFournisseurs(boutiqueId)).document(fournisseurId),
                        QStringLiteral("inactif"), std::move(auteurUid));
}

QCoro::Task<>
FournisseurRepository::reactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId)
{
    // Neither status method reads the current status first, so reactivating an active supplier
    // still issues the write.
    return ecrireStatut(m_documents,
                        m_documents.collection(cheminFournisseurs(boutiqueId)).document(fournisseurId),
                        QStringLiteral("actif"), std::move(auteurUid));
}

// Rebuilds the cached row from the map sent to the writer, so the keys read here must match those
// of champsTextes. The country, currency, payment terms and balance are not set on the row.
QCoro::Task<> FournisseurRepository::ecrireLocal(QString boutiqueId, QString id, Carte donnees)
{
    const QString quoi = QStringLiteral("Fournisseur");
    FournisseursTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.raisonSociale = lireTexte(donnees, QStringLiteral("raison_sociale"), {}, quoi);
    ligne.contact = lireTexteOptionnel(donnees, QStringLiteral("contact"), quoi);
    ligne.telephone = lireTexteOptionnel(donnees, QStringLiteral("telephone"), quoi);
    ligne.email = lireTexteOptionnel(donnees, QStringLiteral("email"), quoi);
    // A creation writes the map's status; a modification keeps the cached one, and inserts a row not
    // cached yet as active.
    const std::optional<QString> statut = lireTexteOptionnel(donnees, QStringLiteral("statut"), quoi);
    if (statut) {
        ligne.statut = *statut;
    } else {
        // The first list of the cache stream is enough to find the present status. For example, a
        // supplier cached as "inactif" whose email is modified is written back as "inactif";
        // falling straight to the default would turn it "actif".
        QCoro::Task<QList<FournisseursTableData>> lecture =
            m_database->fournisseursDao().ecouterFournisseurs(boutiqueId).premier();
        const QList<FournisseursTableData> lignes = co_await std::move(lecture);
        const auto existante = std::find_if(lignes.begin(), lignes.end(),
                                            [&id](const FournisseursTableData& l) { return l.id == id; });
        ligne.statut = existante != lignes.end() ? existante->statut : QStringLiteral("actif");
    }
    // One upsert serves both cases: a creation adds its row, a modification replaces the one with
    // the same id.
    QCoro::Task<> ecriture = m_database->fournisseursDao().upsertFournisseur(ligne);
    co_await std::move(ecriture);
}
