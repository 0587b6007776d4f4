/*
 * Maintains the bank of exam questions: a live list, single creation and modification, and a bulk
 * import. Creation and modification share one field builder, then add the active flag and the
 * device identifier themselves. The import takes raw maps and builds its documents separately, so
 * a field added to the builder must also be added there.
 */
#include "app/data/repositories/recrutement/question_examen_repository.h"

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"

namespace
{
const QString collection = QStringLiteral("questions_examen_dealer");

// Builds the fields common to creation and modification. actif is left out because the two differ
// on it: creation forces true, modification takes the caller's value.
Carte champsQuestion(const QString& theme,
                     const QString& enonce,
                     const QList<AppOptionQuestion>& options,
                     const QString& bonneReponseId,
                     const Nombre& points)
{
    Liste liste;
    // The options keep the caller's order in the stored list.
    for (const AppOptionQuestion& o : options)
        liste.push_back(o.versMap());
    return Carte{{QStringLiteral("theme"), theme},
                 {QStringLiteral("type"), QStringLiteral("qcm")},
                 {QStringLiteral("enonce"), enonce},
                 {QStringLiteral("options"), std::move(liste)},
                 {QStringLiteral("bonne_reponse_id"), bonneReponseId},
                 {QStringLiteral("points"), points.versValeur()}};
}
} // namespace

QuestionExamenRepository::QuestionExamenRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppQuestionExamen>> QuestionExamenRepository::ecouterToutesLesQuestions() const
{
    return ecouterCollection<AppQuestionExamen>(m_documents, collection, &AppQuestionExamen::depuisFirestore);
}

QCoro::Task<> QuestionExamenRepository::creerQuestion(
    QString bonneReponseId, QString enonce, QList<AppOptionQuestion> options, Nombre points, QString theme)
{
    Carte champs = champsQuestion(theme, enonce, options, bonneReponseId, points);
    champs.inserer(QStringLiteral("actif"), true);
    champs.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    // The new reference carries a generated id, so each call makes a separate question, even for
    // identical content.
    QCoro::Task<> ecriture =
        m_documents.definir(m_documents.collection(collection).nouveauDocument(), std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<> QuestionExamenRepository::modifierQuestion(bool actif,
                                                         QString bonneReponseId,
                                                         QString enonce,
                                                         QList<AppOptionQuestion> options,
                                                         Nombre points,
                                                         QString questionId,
                                                         QString theme)
{
    Carte champs = champsQuestion(theme, enonce, options, bonneReponseId, points);
    champs.inserer(QStringLiteral("actif"), actif);
    champs.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    // The update replaces the fields in the map and leaves others alone. options is one field, so
    // the stored list is replaced whole, not merged option by option.
    QCoro::Task<> ecriture =
        m_documents.mettreAJour(m_documents.collection(collection).document(questionId), std::move(champs));
    co_await std::move(ecriture);
}

// The loop only fills a batch in memory; nothing reaches the backend before valider. An exception
// on the third element therefore also drops the first two.
QCoro::Task<int> QuestionExamenRepository::importerQuestions(QList<Carte> elements)
{
    LotEcritures lot = m_documents.lot();
    for (const Carte& e : elements) {
        // A missing options key counts as an empty list and passes; a text or a map in its place
        // stops the import.
        const Valeur options = e.valeur(QStringLiteral("options"), Valeur(Liste{}));
        if (!options.estListe())
            throw ErreurValeur(QStringLiteral("Le champ options doit être une liste."));
        // Absent keys get defaults: an element holding just enonce is stored with an empty theme,
        // no options, an empty bonne_reponse_id, 1 point and actif true. type is fixed to "qcm"
        // whatever the element says.
        lot.definir(m_documents.collection(collection).nouveauDocument(),
                    Carte{{QStringLiteral("theme"), e.valeur(QStringLiteral("theme"), Valeur(QString()))},
                          {QStringLiteral("type"), QStringLiteral("qcm")},
                          {QStringLiteral("enonce"), e.valeur(QStringLiteral("enonce"), Valeur(QString()))},
                          {QStringLiteral("options"), options},
                          {QStringLiteral("bonne_reponse_id"),
                           e.valeur(QStringLiteral("bonne_reponse_id"), Valeur(QString()))},
                          {QStringLiteral("points"), e.valeur(QStringLiteral("points"), Valeur(1))},
                          {QStringLiteral("actif"), e.valeur(QStringLiteral("actif"), Valeur(true))},
                          {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()}});
    }
    // An empty import skips the commit and returns 0 without contacting the backend.
    if (!elements.isEmpty())
        co_await lot.valider();
    co_return int(elements.size());
}
