#include "app/data/repositories/stock/emplacement_repository.h"

#include <algorithm>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{
const QString collectionEmplacements = QStringLiteral("emplacements");

QString cheminEmplacements(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/emplacements").arg(boutiqueId);
}

void insererNiveaux(Carte& donnees,
                    const QString& site,
                    const QString& warehouse,
                    const std::optional<QString>& bay,
                    const std::optional<QString>& row,
                    const std::optional<QString>& tier,
                    const std::optional<QString>& bin,
                    const QString& locationNum)
{
    donnees.inserer(QStringLiteral("site"), site);
    donnees.inserer(QStringLiteral("warehouse"), warehouse);
    donnees.inserer(QStringLiteral("bay"), texteOuNul(bay));
    donnees.inserer(QStringLiteral("row"), texteOuNul(row));
    donnees.inserer(QStringLiteral("tier"), texteOuNul(tier));
    donnees.inserer(QStringLiteral("bin"), texteOuNul(bin));
    donnees.inserer(QStringLiteral("location_num"), locationNum);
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
    Carte donnees;
    insererNiveaux(donnees, site, warehouse, bay, row, tier, bin, locationNum);
    donnees.inserer(QStringLiteral("code"), QString(QStringLiteral("EMP-") +
                                                    QString::number(m_horloge.maintenant().millisecondes())));
    donnees.inserer(QStringLiteral("capacite_max"), nombreOuNul(capaciteMax));
    donnees.inserer(QStringLiteral("est_defaut"), false);
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("actif"));
    ajouterAuteur(donnees, auteurUid);
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId](const QString& id, Carte& champs) {
        return ecrireLocal(boutiqueId, id, champs, false);
    };
    QCoro::Task<QString> creation =
        m_ecriture->creer(boutiqueId, collectionEmplacements, std::move(donnees), std::move(locale));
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
    Carte donnees;
    insererNiveaux(donnees, site, warehouse, bay, row, tier, bin, locationNum);
    donnees.inserer(QStringLiteral("capacite_max"), nombreOuNul(capaciteMax));
    ajouterAuteur(donnees, auteurUid);
    return m_ecriture->modifier(
        boutiqueId, collectionEmplacements, emplacementId, std::move(donnees),
        [this, boutiqueId](const QString& id, Carte& champs) {
            return ecrireLocal(boutiqueId, id, champs, true);
        },
        modifTimestampConnu);
}

QCoro::Task<>
EmplacementRepository::desactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId)
{
    return ecrireStatutDans(m_documents, cheminEmplacements(boutiqueId), emplacementId,
                            QStringLiteral("inactif"), std::move(auteurUid));
}

QCoro::Task<>
EmplacementRepository::reactiverEmplacement(QString auteurUid, QString boutiqueId, QString emplacementId)
{
    return ecrireStatutDans(m_documents, cheminEmplacements(boutiqueId), emplacementId,
                            QStringLiteral("actif"), std::move(auteurUid));
}

Flux<QList<AppEmplacement>> EmplacementRepository::ecouterEmplacements(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppEmplacement>(m_documents, cheminEmplacements(boutiqueId),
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
    ligne.bay = lireTexteOptionnel(donnees, QStringLiteral("bay"), quoi);
    ligne.row = lireTexteOptionnel(donnees, QStringLiteral("row"), quoi);
    ligne.tier = lireTexteOptionnel(donnees, QStringLiteral("tier"), quoi);
    ligne.bin = lireTexteOptionnel(donnees, QStringLiteral("bin"), quoi);
    ligne.locationNum = lireTexte(donnees, QStringLiteral("location_num"), {}, quoi);
    ligne.code = lireTexteOptionnel(donnees, QStringLiteral("code"), quoi);
    ligne.estDefaut = lireBooleenOptionnel(donnees, QStringLiteral("est_defaut"), quoi).value_or(false);
    ligne.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    // A modification keeps the cached code, default flag and status; a row not cached yet takes the
    // defaults.
    if (modification) {
        QCoro::Task<QList<EmplacementsTableData>> lecture =
            m_database->emplacementsDao().ecouterEmplacements(boutiqueId).premier();
        const QList<EmplacementsTableData> lignes = co_await std::move(lecture);
        const auto existante = std::find_if(lignes.begin(), lignes.end(),
                                            [&id](const EmplacementsTableData& l) { return l.id == id; });
        if (existante != lignes.end()) {
            ligne.code = existante->code;
            ligne.estDefaut = existante->estDefaut;
            ligne.statut = existante->statut;
        }
    }
    QCoro::Task<> ecriture = m_database->emplacementsDao().upsertEmplacement(ligne);
    co_await std::move(ecriture);
}
