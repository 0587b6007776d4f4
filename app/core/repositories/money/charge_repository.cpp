/*
 * Reads and writes a shop's expenses and their payments over several routes. Live lists decode
 * snapshots, creations and modifications pass one shared field map to the offline-aware writer,
 * links update the document directly, and payments go to a server function. The paged list is
 * separate from the live one: it reads over REST, and its functions are static, so they need no
 * repository object. Decoding an expense takes the current time, which is why a clock follows the
 * expense reads.
 */
#include "app/core/repositories/money/charge_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"

namespace
{
// The writer and the REST reader take this name apart from the shop, while the streams and the
// link update spell out the whole path. A rename has to change both forms.
const QString collectionCharges = QStringLiteral("charges");

// An absent date becomes an empty Valeur, so the field is still written and a modification can
// clear an earlier end date.
Valeur dateOuNul(const std::optional<QDateTime>& date)
{
    return date ? Valeur(Horodatage::depuisQDateTime(*date)) : Valeur();
}

// Builds the map for both creation and modification, so the two cannot drift apart. Several
// neighbouring parameters are plain strings: swapping two of them, such as frequence and libelle,
// still compiles and stores the values under the wrong keys.
Carte champsCharge(const QString& auteurUid,
                   const QString& categorie,
                   const QDateTime& dateDebut,
                   const std::optional<QDateTime>& dateFin,
                   const QString& frequence,
                   const QString& libelle,
                   const Nombre& montant,
                   const QString& modePaiement,
                   const std::optional<QString>& documentLieId,
                   const std::optional<QString>& documentLieType,
                   const std::optional<QString>& notes)
{
    // The link fields are part of the map, so whoever modifies a linked expense must pass the link
    // again, as an absent one is written as null. utilise_pour_calcul_cout is not in it;
    // lierChargeADocument sets that one.
    Carte donnees{
        {QStringLiteral("libelle"), libelle},
        {QStringLiteral("montant_enc"), montant.versValeur()},
        {QStringLiteral("frequence"), frequence},
        {QStringLiteral("categorie"), categorie},
        {QStringLiteral("date_debut"), Horodatage::depuisQDateTime(dateDebut)},
        {QStringLiteral("date_fin"), dateOuNul(dateFin)},
        {QStringLiteral("mode_paiement"), modePaiement},
        {QStringLiteral("document_lie_id"), texteOuNul(documentLieId)},
        {QStringLiteral("document_lie_type"), texteOuNul(documentLieType)},
        {QStringLiteral("notes"), texteNettoyeOuNul(notes)},
    };
    ajouterAuteur(donnees, auteurUid);
    return donnees;
}

// Expenses have no cache rows.
OfflineAwareWriteService::EcritureLocale sansEcritureLocale()
{
    // The writer expects a local step with each write; this one ends at once and leaves the id and
    // the fields as they are. The co_return is needed even though it does nothing, since it makes
    // the lambda a coroutine that returns a task.
    return [](const QString&, Carte&) -> QCoro::Task<> { co_return; };
}
} // namespace

// The database and the clock are kept by reference and must outlive the repository; the writer is
// shared.
ChargeRepository::ChargeRepository(BaseDocuments& documents,
                                   std::shared_ptr<OfflineAwareWriteService> ecriture,
                                   const Horloge& horloge)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_horloge(horloge)
{
}

Flux<QList<AppCharge>> ChargeRepository::ecouterCharges(const QString& boutiqueId) const
{
    // The lambda captures the clock's address and not the repository, so decoding does not depend
    // on this object, but the clock must live as long as the stream.
    return ecouterCollection<AppCharge>(m_documents, QStringLiteral("boutiques/%1/charges").arg(boutiqueId),
                                        [horloge = &m_horloge](const QString& id, const Carte& donnees) {
                                            // The time is read at each decoding, not once at
                                            // subscription, so a later snapshot is decoded with a
                                            // later time.
                                            return AppCharge::depuisFirestore(id, donnees,
                                                                              horloge->maintenantDateTime());
                                        });
}

QCoro::Task<> ChargeRepository::creerCharge(QString auteurUid,
                                            QString boutiqueId,
                                            QString categorie,
                                            QDateTime dateDebut,
                                            QString frequence,
                                            QString libelle,
                                            Nombre montant,
                                            std::optional<QDateTime> dateFin,
                                            std::optional<QString> documentLieId,
                                            std::optional<QString> documentLieType,
                                            std::optional<QString> notes)
{
    Carte donnees = champsCharge(auteurUid, categorie, dateDebut, dateFin, frequence, libelle, montant,
                                 QStringLiteral("administration"), documentLieId, documentLieType, notes);
    QCoro::Task<QString> creation =
        m_ecriture->creer(boutiqueId, collectionCharges, std::move(donnees), sansEcritureLocale());
    // Awaiting the task is what passes the writer's failure on to the caller.
    co_await std::move(creation);
}

QCoro::Task<> ChargeRepository::modifierCharge(QString auteurUid,
                                               QString boutiqueId,
                                               QString categorie,
                                               QString chargeId,
                                               QDateTime dateDebut,
                                               std::optional<QDateTime> dateFin,
                                               std::optional<QString> documentLieId,
                                               std::optional<QString> documentLieType,
                                               QString frequence,
                                               QString libelle,
                                               std::optional<Horodatage> modifTimestampConnu,
                                               Nombre montant,
                                               QString modePaiement,
                                               std::optional<QString> notes)
{
    Carte donnees = champsCharge(auteurUid, categorie, dateDebut, dateFin, frequence, libelle, montant,
                                 modePaiement, documentLieId, documentLieType, notes);
    // The known modification time is handed to the writer untouched; nothing here compares it with
    // the stored document.
    QCoro::Task<> modification =
        m_ecriture->modifier(boutiqueId, collectionCharges, chargeId, std::move(donnees),
                             sansEcritureLocale(), modifTimestampConnu);
    co_await std::move(modification);
}

QCoro::Task<> ChargeRepository::lierChargeADocument(QString auteurUid,
                                                    QString boutiqueId,
                                                    QString chargeId,
                                                    QString documentLieId,
                                                    QString documentLieType,
                                                    bool utilisePourCalculCout)
{
    // The flag has an effect beyond this document: FinanceRepository leaves an expense out of its
    // total when the flag is true, so an amount that counts in the linked document's cost is not
    // deducted a second time as an expense.
    Carte champs{
        {QStringLiteral("document_lie_id"), documentLieId},
        {QStringLiteral("document_lie_type"), documentLieType},
        {QStringLiteral("utilise_pour_calcul_cout"), utilisePourCalculCout},
    };
    ajouterChampsAudit(champs, auteurUid);
    // Both ids go into the path as given, so each must be one non-empty segment: shop "b1" and
    // expense "c9" give boutiques/b1/charges/c9. The two-argument arg fills both places in one
    // pass, so a "%2" inside the first id is not replaced.
    const RefDocument charge =
        m_documents.document(QStringLiteral("boutiques/%1/charges/%2").arg(boutiqueId, chargeId));
    QCoro::Task<> ecriture = m_documents.mettreAJour(charge, std::move(champs));
    co_await std::move(ecriture);
}

Flux<QList<AppPaiementCharge>> ChargeRepository::ecouterPaiementsCharge(const QString& boutiqueId,
                                                                        const QString& chargeId) const
{
    // Payments sit below their expense, so both ids are needed to reach them. Their decoding takes
    // no clock, unlike that of the expenses.
    return ecouterCollection<AppPaiementCharge>(
        m_documents, QStringLiteral("boutiques/%1/charges/%2/paiements").arg(boutiqueId, chargeId),
        [](const QString& id, const Carte& donnees) {
            return AppPaiementCharge::depuisFirestore(id, donnees);
        });
}

QCoro::Task<> ChargeRepository::enregistrerPaiementCharge(
    QString boutiqueId, QString chargeId, QString modePaiement, Nombre montant, AppelReessayable appel)
{
    // Nothing is written to the paiements collection from here; the server function receives the
    // facts and does the recording. The notes go out as null because the method has no parameter
    // for them.
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("chargeId"), chargeId},
                    {QStringLiteral("montant"), montant.versValeur()},
                    {QStringLiteral("modePaiement"), modePaiement},
                    {QStringLiteral("notes"), Valeur()},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    QCoro::Task<Carte> envoi =
        appel.appeler(QStringLiteral("enregistrerPaiementCharge"), std::move(arguments),
                      ErreurFonctionServeur::avertissementPaiements);
    co_await std::move(envoi);
}

std::shared_ptr<ListeRestPaginee<AppCharge>> ChargeRepository::listeChargesRest(
    const QString& boutiqueId, const std::optional<QString>& auteurId, const Horloge& horloge)
{
    // The shop and author are copied into the loader, but the clock is held by address, so it must
    // outlive the list. The loader runs once per requested page and passes on the cursor and size
    // it is given.
    return std::make_shared<ListeRestPaginee<AppCharge>>(
        [boutiqueId, auteurId, horloge = &horloge](std::optional<Valeur> curseur, int taille) {
            return lirePageChargesRest(boutiqueId, std::move(curseur), auteurId, taille, horloge);
        },
        [](const AppCharge& c) -> std::optional<Horodatage> {
            // Must stay the same key as the one the pages are sorted by, date_debut. For an
            // expense stored without it, this is the clock's time taken at decoding.
            return Horodatage::depuisQDateTime(c.dateDebut);
        },
        [](const AppCharge& c) { return c.id; });
}

// A coroutine, so its texts are taken by value: references could dangle once it suspends. The
// clock is a bare pointer used after the read, so it must be non-null and still alive then.
QCoro::Task<PageRest<AppCharge>> ChargeRepository::lirePageChargesRest(QString boutiqueId,
                                                                       std::optional<Valeur> curseur,
                                                                       std::optional<QString> auteurId,
                                                                       int taillePage,
                                                                       const Horloge* horloge)
{
    // Filtering on the author while sorting by another field needs a composite index in Firestore,
    // so changing either field means changing the index too.
    OptionsLectureCollection options;
    if (auteurId)
        options.filtres.append({QStringLiteral("auteur_id"), QStringLiteral("EQUAL"), Valeur(*auteurId)});
    // No direction is set here, so the newest-first order rests on the default of
    // OptionsLectureCollection.
    options.triChamp = QStringLiteral("date_debut");
    options.limite = taillePage;
    options.apres = std::move(curseur);
    QCoro::Task<ResultatListeRest> lecture = FirestoreRestLectureService::lireCollection(
        collectionCharges, QStringLiteral("boutiques/") + boutiqueId, std::move(options));
    const ResultatListeRest resultat = co_await std::move(lecture);
    PageRest<AppCharge> page;
    page.suite = resultat.aSuite;
    // Read once for the whole page, so undated expenses on it share the same time.
    const QDateTime maintenant = horloge->maintenantDateTime();
    for (const DocumentRestListe& d : resultat.documents)
        page.elements.append(AppCharge::depuisFirestore(d.id, d.champs, maintenant));
    // The cursor comes from the stored field and not from the decoded expense, whose date may be
    // the clock's. With starts on 9, 7 and 2 May, the cursor is 2 May and the next page goes on
    // from there. The check for an empty page is required because back() needs at least one
    // element.
    if (!resultat.documents.isEmpty()) {
        const Valeur derniere = resultat.documents.back().champs.valeur(QStringLiteral("date_debut"));
        if (derniere.estHorodatage())
            page.curseur = derniere;
    }
    co_return page;
}
