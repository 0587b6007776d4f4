/*
 * Creates, modifies and switches on or off the storage places of a shop, and keeps their rows in
 * the local table. Creation and modification build a field map with the same helper and hand it to
 * the offline writing methods, while a status change passes only the new status. ecrireLocal turns
 * a map with these field names into a table row, filling in from the cached row what a
 * modification does not carry. Readers can follow either the cloud collection or the local table.
 */
#include "app/data/repositories/stock/emplacement_repository.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{
const QString collectionEmplacements = QStringLiteral("emplacements");

// One builder for creation and modification keeps their keys identical. The four optional levels
// are handed on even when they have no value, not filtered out here. locationNum comes last in
// this list, but before site in creerEmplacement and after warehouse in modifierEmplacement; all
// are texts, so the compiler would not catch a swap.
Carte niveaux(const QString& site,
              const QString& warehouse,
              const std::optional<QString>& bay,
              const std::optional<QString>& row,
              const std::optional<QString>& tier,
              const std::optional<QString>& bin,
              const QString& locationNum)
{
    Carte donnees{{QStringLiteral("site"), site}, {QStringLiteral("warehouse"), warehouse}};
    insererTextesOuNul(donnees, {{QStringLiteral("bay"), bay},
                                 {QStringLiteral("row"), row},
                                 {QStringLiteral("tier"), tier},
                                 {QStringLiteral("bin"), bin}});
    donnees.inserer(QStringLiteral("location_num"), locationNum);
    return donnees;
}
} // namespace

QCoro::Task<> EmplacementRepository::creerEmplacement(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString locationNum,
                                                      QString site,
                                                      QString warehouse,
                                                      std::optional<QString> bay,
                                                      std::optional<QString> row,
                                                      std::optional<QString> tier,
                                                      std::optional<QString> bin,
                                                      std::optional<Nombre> capaciteMax)
{
    Carte donnees = niveaux(site, warehouse, bay, row, tier, bin, locationNum);
    // The code is the injected clock's time in milliseconds: 1700000000000 gives
    // "EMP-1700000000000". The outer QString matters when Qt's string builder is enabled, as the +
    // then yields an expression and not a string.
    donnees.inserer(QStringLiteral("code"), QString(QStringLiteral("EMP-") +
                                                    QString::number(m_horloge.maintenant().millisecondes())));
    donnees.inserer(QStringLiteral("capacite_max"), nombreOuNul(capaciteMax));
    // A new place is never the default one and starts active; the caller has no say in either.
    donnees.inserer(QStringLiteral("est_defaut"), false);
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("actif"));
    QCoro::Task<QString> creation =
        creerHorsLigne(collectionEmplacements, boutiqueId, std::move(donnees), auteurUid);
    // The text that the creation yields is dropped, so the caller learns only that it ended or
    // failed.
    co_await std::move(creation);
}

QCoro::Task<> EmplacementRepository::modifierEmplacement(QString auteurUid,
                                                         QString boutiqueId,
                                                         QString emplacementId,
                                                         QString site,
                                                         QString warehouse,
                                                         QString locationNum,
                                                         std::optional<QString> bay,
                                                         std::optional<QString> row,
                                                         std::optional<QString> tier,
                                                         std::optional<QString> bin,
                                                         std::optional<Nombre> capaciteMax,
                                                         std::optional<Horodatage> modifTimestampConnu)
{
    // code, est_defaut and statut are deliberately absent from this map: a modification must not
    // change them, and ecrireLocal relies on the cached row for them.
    Carte donnees = niveaux(site, warehouse, bay, row, tier, bin, locationNum);
    donnees.inserer(QStringLiteral("capacite_max"), nombreOuNul(capaciteMax));
    return modifierHorsLigne(collectionEmplacements, boutiqueId, emplacementId, std::move(donnees), auteurUid,
                             modifTimestampConnu);
}

QCoro::Task<>
EmplacementRepository::desactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId)
{
    // Nothing is deleted: the place keeps its document and reactiverEmplacement can bring it back.
    return ecrireStatut(collectionEmplacements, boutiqueId, emplacementId, QStringLiteral("inactif"),
                        auteurUid);
}

QCoro::Task<>
EmplacementRepository::reactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId)
{
    return ecrireStatut(collectionEmplacements, boutiqueId, emplacementId, QStringLiteral("actif"),
                        auteurUid);
}

Flux<QList<AppEmplacement>> EmplacementRepository::ecouterEmplacements(const QString& boutiqueId) const
{
    // Reads the cloud collection and gives domain records, unlike the next method, which gives raw
    // rows of the local table.
    return ecouterCollectionLisible<AppEmplacement>(m_documents, chemin(collectionEmplacements, boutiqueId),
                                                    &AppEmplacement::depuisFirestore);
}

Flux<QList<EmplacementsTableData>>
EmplacementRepository::ecouterEmplacementsAdaptatif(const QString& boutiqueId) const
{
    return m_database->emplacementsDao().ecouterEmplacements(boutiqueId);
}

QCoro::Task<>
EmplacementRepository::ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification)
{
    const QString quoi = QStringLiteral("Emplacement");
    EmplacementsTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.site = lireTexte(donnees, QStringLiteral("site"), {}, quoi);
    ligne.warehouse = lireTexte(donnees, QStringLiteral("warehouse"), {}, quoi);
    // Pairs each field name with the column it fills. A new optional text column needs its own
    // line here, or it is not copied from the map.
    lireTextesOptionnels(ligne, donnees, quoi,
                         {{QStringLiteral("bay"), &EmplacementsTableCompanion::bay},
                          {QStringLiteral("row"), &EmplacementsTableCompanion::row},
                          {QStringLiteral("tier"), &EmplacementsTableCompanion::tier},
                          {QStringLiteral("bin"), &EmplacementsTableCompanion::bin},
                          {QStringLiteral("code"), &EmplacementsTableCompanion::code}});
    ligne.locationNum = lireTexte(donnees, QStringLiteral("location_num"), {}, quoi);
    // An absent flag counts as false, and an absent statut below as "actif", which suits a new
    // place but not a modification.
    ligne.estDefaut = lireBooleenOptionnel(donnees, QStringLiteral("est_defaut"), quoi).value_or(false);
    ligne.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    // A modification keeps the cached code, default flag and status; a row not cached yet takes the
    // defaults.
    if (modification) {
        // The map of a modification lacks code, est_defaut and statut, so the lines above have
        // just put defaults in their place. Without this read, changing the bay of an inactive
        // place would turn it back to "actif" in the local table and clear its default flag.
        QCoro::Task<std::optional<EmplacementsTableData>> lecture =
            ligneEnCache(m_database->emplacementsDao().ecouterEmplacements(boutiqueId), id);
        // If the id is not in the shop's cached rows, the defaults stand and the row is still
        // written.
        if (const std::optional<EmplacementsTableData> existante = co_await std::move(lecture)) {
            ligne.code = existante->code;
            ligne.estDefaut = existante->estDefaut;
            ligne.statut = existante->statut;
        }
    }
    // Comes last because the preserved columns must already be in ligne when the row is inserted
    // or replaced.
    QCoro::Task<> ecriture = m_database->emplacementsDao().upsertEmplacement(ligne);
    co_await std::move(ecriture);
}
