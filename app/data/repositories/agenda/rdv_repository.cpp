/*
 * Streams a shop's appointments, creates them and changes them afterwards, with a different write
 * path for each of the last two. Creation goes from creer to the offline-aware writer, which is
 * handed ecrireLigneLocale as the callback that turns the document's fields into a local database
 * row. Changes to status, collaborator or sale build a small map and pass through mettreAJour,
 * which adds the audit fields and updates the document directly. Plain and package bookings share
 * creer, so a field added there reaches both.
 */
#include "app/data/repositories/agenda/rdv_repository.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/rdv_dao.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{

QString cheminRdv(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/rdv").arg(boutiqueId);
}

// A missing field and one of another type both give an empty string, so a malformed document still
// yields a row.
QString texteOuVide(const Carte& donnees, const QString& cle)
{
    const Valeur& v = donnees.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

} // namespace

RdvRepository::RdvRepository(BaseDocuments& documents,
                             std::shared_ptr<OfflineAwareWriteService> ecriture,
                             std::shared_ptr<AppDatabase> database,
                             const Horloge& horloge)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
    , m_horloge(horloge)
{
}

Flux<QList<AppRdv>> RdvRepository::ecouterRdv(const QString& boutiqueId) const
{
    // Copying the pointer lets the lambda capture the clock without this. The time is read at each
    // conversion, not once when the stream is opened.
    const Horloge* horloge = &m_horloge;
    return ecouterCollection<AppRdv>(
        m_documents, cheminRdv(boutiqueId), [horloge](const QString& id, const Carte& donnees) {
            return AppRdv::depuisFirestore(id, donnees, horloge->maintenantDateTime());
        });
}

Flux<std::optional<AppRdv>> RdvRepository::ecouterRdvUnique(const QString& boutiqueId,
                                                            const QString& rdvId) const
{
    return ecouterRdvDetail(boutiqueId, rdvId).map([](const LectureRdv& lecture) { return lecture.rdv; });
}

Flux<LectureRdv> RdvRepository::ecouterRdvDetail(const QString& boutiqueId, const QString& rdvId) const
{
    const Horloge* horloge = &m_horloge;
    const RefDocument document = m_documents.collection(cheminRdv(boutiqueId)).document(rdvId);
    return convertirChaqueValeur(m_documents.ecouter(document), [horloge](const InstantaneDocument& d) {
        LectureRdv lecture;
        // Recorded whether or not the document exists, so that a none from the cache can be told
        // from a none confirmed by the backend.
        lecture.duServeur = !d.metadonnees().depuisCache;
        if (d.existe())
            lecture.rdv = AppRdv::depuisFirestore(d.id(), d.donnees(), horloge->maintenantDateTime());
        return lecture;
    });
}

QCoro::Task<QString> RdvRepository::creerRdv(QString auteurUid, QString boutiqueId, SaisieRdv saisie)
{
    return creer(std::move(auteurUid), std::move(boutiqueId), std::move(saisie), std::nullopt);
}

// Checks no package balance: creerRdvDepuisForfait has to do that before calling. Without forfait
// the two package keys are absent, not null.
QCoro::Task<QString> RdvRepository::creer(QString auteurUid,
                                          QString boutiqueId,
                                          SaisieRdv saisie,
                                          std::optional<LigneForfait> forfait)
{
    Carte donnees;
    donnees.inserer(QStringLiteral("service_id"), saisie.serviceId);
    donnees.inserer(QStringLiteral("nom_service"), saisie.nomService);
    donnees.inserer(QStringLiteral("client_id"), saisie.clientId);
    donnees.inserer(QStringLiteral("employe_id"), texteOuNul(saisie.employeId));
    // Stored as an integer, which ecrireLigneLocale depends on: with another type its estEntier
    // test would fail and the local row would silently take the current time.
    donnees.inserer(QStringLiteral("date_heure"), saisie.debut.millisecondes());
    donnees.inserer(QStringLiteral("duree_min"), saisie.dureeMin.versValeur());
    // One of the statuses that calculerSoldeForfait counts as open, so a package booking holds its
    // session from the moment it is created.
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("planifie"));
    donnees.inserer(QStringLiteral("rappel_config"), Valeur());
    // Left without a value until marquerRealiseAvecVente links the sale.
    donnees.inserer(QStringLiteral("vente_id"), Valeur());
    donnees.inserer(QStringLiteral("surbooking"), saisie.surbooking);
    // calculerSoldeForfait finds reserved sessions by these two keys. Renaming one, or storing the
    // index as text, would make the reservations invisible and the balance too high.
    if (forfait) {
        donnees.inserer(QStringLiteral("vente_prepayee_id"), forfait->venteId);
        donnees.inserer(QStringLiteral("ligne_vente_prepayee_id"), forfait->index);
    }
    ajouterAuteur(donnees, auteurUid);
    // The callback captures this, so the repository must stay alive until the writer has finished
    // with it. The id arrives as an argument because it is not known yet at this point.
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId](const QString& id, Carte& champs) {
        return ecrireLigneLocale(boutiqueId, id, champs);
    };
    QCoro::Task<QString> creation =
        m_ecriture->creer(boutiqueId, QStringLiteral("rdv"), std::move(donnees), std::move(locale));
    co_return co_await std::move(creation);
}

// The map is taken by value: the coroutine may suspend on the database, and a reference to the
// writer's map could dangle by then.
QCoro::Task<> RdvRepository::ecrireLigneLocale(QString boutiqueId, QString id, Carte donnees)
{
    RdvTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.serviceId = texteOuVide(donnees, QStringLiteral("service_id"));
    ligne.nomService = texteOuVide(donnees, QStringLiteral("nom_service"));
    ligne.clientId = texteOuVide(donnees, QStringLiteral("client_id"));
    // Unlike the texts above, a missing collaborator stays none instead of becoming an empty
    // string, so an unassigned appointment remains recognisable.
    const Valeur& employe = donnees.valeur(QStringLiteral("employe_id"));
    ligne.employeId = employe.estTexte() ? std::optional(employe.versTexte()) : std::nullopt;
    const Valeur& date = donnees.valeur(QStringLiteral("date_heure"));
    // The milliseconds become a local date and time for the table. The clock is only a fallback
    // for a document without an integer date.
    ligne.dateHeure = date.estEntier()
                          ? Horodatage::depuisMillisecondes(date.versEntier()).versQDateTimeLocale()
                          : m_horloge.maintenantDateTime();
    const Valeur& duree = donnees.valeur(QStringLiteral("duree_min"));
    // The same 30 minutes as the default of SaisieRdv.
    ligne.dureeMin = duree.estNombre() ? duree.versReel() : 30.0;
    const Valeur& statut = donnees.valeur(QStringLiteral("statut"));
    ligne.statut = statut.estTexte() ? statut.versTexte() : QStringLiteral("planifie");
    QCoro::Task<> ecriture = m_database->rdvDao().upsertRdv(ligne);
    co_await std::move(ecriture);
}

// Callers give only the fields to change. champs is their own copy, so adding the audit fields
// here does not alter anything on their side. No local row is written on this path.
QCoro::Task<> RdvRepository::mettreAJour(QString auteurUid, QString boutiqueId, QString rdvId, Carte champs)
{
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminRdv(boutiqueId)).document(rdvId), std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<>
RdvRepository::changerStatut(QString auteurUid, QString boutiqueId, QString statut, QString rdvId)
{
    // statut is copied into the map, not moved, because the test below still reads it.
    Carte champs{{QStringLiteral("statut"), statut}};
    if (statut == QLatin1String("annule"))
        champs.inserer(QStringLiteral("annule_par"), QStringLiteral("boutique"));
    // This is a plain function, not a coroutine: it hands back the task of mettreAJour, whose
    // by-value parameters take over the strings and the map before the locals here disappear.
    return mettreAJour(std::move(auteurUid), std::move(boutiqueId), std::move(rdvId), std::move(champs));
}

QCoro::Task<> RdvRepository::assignerEmploye(QString auteurUid,
                                             QString boutiqueId,
                                             std::optional<QString> employeId,
                                             QString rdvId)
{
    // The key is written even when no collaborator is given; leaving it out would keep the
    // previous one in place.
    Carte champs{{QStringLiteral("employe_id"), texteOuNul(employeId)}};
    return mettreAJour(std::move(auteurUid), std::move(boutiqueId), std::move(rdvId), std::move(champs));
}

QCoro::Task<>
RdvRepository::marquerRealiseAvecVente(QString auteurUid, QString boutiqueId, QString rdvId, QString venteId)
{
    // Both fields travel in one update, so no reader sees the appointment done without its sale.
    // Nothing is consumed from a package here; clorerRdvPrepaye does that.
    Carte champs{{QStringLiteral("statut"), QStringLiteral("realise")},
                 {QStringLiteral("vente_id"), venteId}};
    return mettreAJour(std::move(auteurUid), std::move(boutiqueId), std::move(rdvId), std::move(champs));
}
