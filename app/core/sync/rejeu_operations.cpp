/*
 * Replays queued stock calls, receptions, inventory validations and signatures. Each turns its
 * payload into a function call or a write, under a header derived from the operation id, and
 * reports failure by throwing. Two of them also depend on time: the validation waits and then
 * reads its document back, and the signature polls until its document exists. Operations are taken
 * by value so that the coroutine keeps its own copy, whereas the clock and the storage are
 * references that must outlive the task.
 */
#include "app/core/sync/rejeu_operations.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/sync/date_iso.h"
#include "app/core/sync/ecriture_signature.h"
#include "app/core/sync/ecritures_rejeu.h"
#include "app/core/sync/erreur_rejeu.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/core/sync/operation_rejouee.h"
#include "app/data/models/agenda/app_contrat.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"

using EcrituresRejeu::Condition;
using Json = nlohmann::ordered_json;

namespace
{

Json uneEcriture(const QString& chemin,
                 const Carte& champs,
                 Condition condition,
                 const QStringList& heureServeur)
{
    Json ecritures = Json::array();
    ecritures.push_back(EcrituresRejeu::ecriture(chemin, champs, condition, heureServeur));
    return ecritures;
}

// The payload, each line's expiry date text read as a timestamp.
Carte documentReception(const Carte& payload)
{
    Carte document = payload;
    Valeur& lignes = document[QStringLiteral("lignes")];
    if (!lignes.estListe())
        return document;
    // A line that is not an object is passed over, and a date that is not a text stays as it is,
    // so one odd line does not stop the others from being converted.
    for (Valeur& ligne : lignes.listeModifiable()) {
        if (!ligne.estCarte())
            continue;
        Valeur& date = ligne.carteModifiable()[QStringLiteral("date_expiration")];
        if (date.estTexte())
            date = lireDateIso(date.versTexte());
    }
    return document;
}

// The Inexistant condition goes with the derived document id: a reception is only ever created
// here, not written over.
Json ecrituresReception(const QString& chemin, const Carte& payload)
{
    return uneEcriture(chemin, documentReception(payload), Condition::Inexistant,
                       {QStringLiteral("date_reception"), QStringLiteral("modif_timestamp")});
}

// Only these fields are sent, not the whole payload. The estimated total changes name on the way:
// total_ecart_valorise_estime is stored as total_ecart_valorise_enc.
Json ecrituresValidation(const QString& chemin, const Carte& payload)
{
    const Carte champs{{QStringLiteral("statut"), QStringLiteral("valide")},
                       {QStringLiteral("appareil_id"), payload.valeur(QStringLiteral("appareil_id"))},
                       {QStringLiteral("auteur_id"), payload.valeur(QStringLiteral("auteur_id"))},
                       {QStringLiteral("total_ecart_valorise_enc"),
                        payload.valeur(QStringLiteral("total_ecart_valorise_estime"))}};
    return uneEcriture(chemin, champs, Condition::Existant,
                       {QStringLiteral("date_validation"), QStringLiteral("modif_timestamp")});
}

// The type is checked first so that a text or an absent value raises a replay error instead of
// being converted into some arbitrary signing time.
Horodatage dateSignature(const Valeur& horodatage)
{
    if (!horodatage.estEntier())
        throw ErreurRejeu(
            QStringLiteral("Le champ « horodatage » de l'opération n'est pas un nombre de millisecondes."));
    return Horodatage::depuisMillisecondes(horodatage.versEntier());
}

QByteArray imageSignature(const Valeur& base64)
{
    // Strict decoding matters: by default Qt skips invalid characters, and a damaged text would
    // yield a damaged image without any error.
    const auto decodee = QByteArray::fromBase64Encoding(base64.versTexte().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The type test is needed as well, since a value that is not a text reads as an empty string,
    // which decodes without error.
    if (!base64.estTexte() || !decodee)
        throw ErreurRejeu(QStringLiteral("L'image de la signature n'est pas en Base64."));
    return *decodee;
}

// A contract's signing document ({contrat}_sig{index}) that now holds its signature: the signatory is
// recorded as the contract's screen records him, so that the contract is signed without anyone
// opening it there. A refusal (signed meanwhile, by another way) leaves the signature to that screen.
QCoro::Task<> signerContratSigne(const OperationRejouee& operation,
                                 const QString& documentId,
                                 const QString& cheminSignature)
{
    // The id c12_sig1 gives contract c12 and index 1. The first group is greedy, so a_sig1_sig0
    // gives contract a_sig1 and index 0. The index is a single digit: c12_sig10 does not match.
    static const QRegularExpression signature(QStringLiteral("^(.+)_sig(\\d)$"));
    const QRegularExpressionMatch m = signature.match(documentId);
    if (!m.hasMatch())
        co_return;
    const QString contratId = m.captured(1);
    const qsizetype index = m.captured(2).toLongLong();
    const std::optional<Carte> lu = co_await FirestoreRestLectureService::lireDocument(
        QStringLiteral("boutiques/%1/contrats/%2").arg(operation.boutiqueId, contratId));
    std::optional<AppSignataire> signataire;
    // A contract that cannot be read is treated like a missing one: the signatory stays empty and
    // the function ends below, without failing a replay whose signature is already written.
    try {
        if (lu)
            signataire = AppContrat::depuisFirestore(contratId, *lu).signataires.value(index);
    } catch (const ErreurValeur&) {
    }
    // A signatory who has signed already is not sent to the function again, and the signing
    // document is left alone.
    if (!signataire || signataire->estSigne())
        co_return;
    const Carte arguments{
        {QStringLiteral("boutiqueId"), operation.boutiqueId},
        {QStringLiteral("contratId"), contratId},
        {QStringLiteral("indexSignataire"), qint64(index)},
        {QStringLiteral("personneId"), signataire->personneId},
        {QStringLiteral("appareilId"), operation.payload.valeur(QStringLiteral("appareil_id"))}};
    // Only a refusal by the function is absorbed, with a warning in the log. Another kind of
    // exception leaves this coroutine and fails the whole replay.
    try {
        co_await CloudFunctionsRestService::call(QStringLiteral("signerContratNiveau1"), arguments);
    } catch (const CloudFunctionRestException& e) {
        qWarning().noquote() << QStringLiteral("Signature du contrat non enregistrée : ") + e.message();
        co_return;
    }
    // Recorded: the signing document has served, as after a signing on the screen.
    Json ecritures = Json::array();
    // Reached only once the call has succeeded. Deleting earlier would lose the signing document
    // when the function refuses.
    ecritures.push_back(EcrituresRejeu::suppression(cheminSignature));
    co_await FirestoreRestCommitService::valider(std::move(ecritures));
}

} // namespace

namespace RejeuOperations
{

// The header carries the bare operation id, with no stage added, because this call is the
// operation's only request.
QCoro::Task<> appelerFonctionStock(QString nomFonction, OperationRejouee operation)
{
    co_await AppelFonctionServeur::appeler(std::move(nomFonction), operation.payload,
                                           ErreurFonctionServeur::avertissementStock,
                                           IdentifiantsRejeu::entetes(operation.idOperation));
}

QCoro::Task<> rejouerReception(OperationRejouee operation)
{
    // The path depends only on the operation, so a resend names the same reception instead of
    // recording the delivery twice.
    const QString chemin = QStringLiteral("boutiques/") + operation.boutiqueId +
                           QStringLiteral("/receptions/") +
                           IdentifiantsRejeu::idDocumentDerive(operation.idOperation);
    co_await EcrituresRejeu::validerCreation(
        ecrituresReception(chemin, operation.payload),
        IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("reception")));
}

QCoro::Task<> rejouerValidationInventaire(OperationRejouee operation, const Horloge& horloge)
{
    const QString chemin =
        QStringLiteral("boutiques/") + operation.boutiqueId + QStringLiteral("/inventaires/") +
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("inventaire_id"));
    co_await FirestoreRestCommitService::valider(
        ecrituresValidation(chemin, operation.payload),
        IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("validation")));
    // The commit's success is not the final answer: the status just written can be set back
    // afterwards, so the replay leaves time for that before reading again.
    co_await horloge.attendre(attenteValidationInventaire);
    const std::optional<Carte> relu = co_await FirestoreRestLectureService::lireDocument(chemin);
    // The write above set the status to valide, so finding en_cours again means that the
    // validation was rejected. A missing document or another status counts as success.
    if (relu && relu->valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("en_cours")))
        throw ErreurRejeu(texteValidationRejetee);
}

QCoro::Task<> rejouerSignature(OperationRejouee operation, StockageCloud& stockage, const Horloge& horloge)
{
    const QString collection =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("collection_cible"));
    const QString documentId =
        IdentifiantsRejeu::segmentChemin(operation.payload, QStringLiteral("document_id"));
    const QString document = QStringLiteral("boutiques/") + operation.boutiqueId + QLatin1Char('/') +
                             collection + QLatin1Char('/') + documentId;
    // The document to sign may not be on the server yet, so it is read before each wait. With
    // attentesDocumentSigne at 3, that makes four reads and three waits before the error.
    for (int attentes = 0;; ++attentes) {
        const std::optional<Carte> present = co_await FirestoreRestLectureService::lireDocument(document);
        if (present)
            break;
        // Tested after the read, so that the last wait is always followed by one more look at the
        // document.
        if (attentes == attentesDocumentSigne)
            throw ErreurCloud(QStringLiteral("unavailable"), texteDocumentSigneAbsent);
        co_await horloge.attendre(attenteDocumentSigne);
    }
    // The image and the time are decoded as arguments, before the call starts, so a malformed
    // payload throws before ecrireSignature does anything.
    co_await ecrireSignature(stockage, document,
                             imageSignature(operation.payload.valeur(QStringLiteral("image_base64"))),
                             dateSignature(operation.payload.valeur(QStringLiteral("horodatage"))),
                             IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("signature")));
    // Runs after the signature is written, since the contract step may delete the signing
    // document. It takes references, which stay valid because it is awaited here while this frame
    // holds the values.
    if (collection == QStringLiteral("contrats"))
        co_await signerContratSigne(operation, documentId, document);
}

} // namespace RejeuOperations
