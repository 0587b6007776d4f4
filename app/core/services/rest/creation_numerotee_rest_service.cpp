/*
 * Creates a document that carries the next number of a yearly counter, writing the counter and the
 * document in one commit. creer fixes the path and the year, then boucleConflits reads the
 * counter, derives the number, commits, and starts again from a fresh read when another writer got
 * in first. After a network failure creer runs that loop once more. The document's path stays the
 * same throughout, so one already written is found and its stored number returned.
 */
#include "app/core/services/rest/creation_numerotee_rest_service.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/traduction_erreur_commit.h"
#include "platform/system/horloge.h"

using Json = nlohmann::ordered_json;
using namespace FirestoreRestCommitService;

namespace
{

ErreurFonctionServeur traduire(const ErreurCommitRest& e)
{
    return traduireErreurCommit(
        e, QStringLiteral("Un autre appareil crée un document en même temps. Réessayez dans un instant."),
        ErreurFonctionServeur::avertissementCreation);
}

template <typename T> QCoro::Task<T> traduit(QCoro::Task<T> tache)
{
    try {
        co_return co_await std::move(tache);
    } catch (const ErreurCommitRest& e) {
        throw traduire(e);
    }
}

struct Creation {
    QString appareilId;
    QString champNumero;
    QString cheminDocument;
    QString cheminCompteur;
    Carte donnees;
    QString prefixe;
    int annee = 0;
};

// Pads the sequence to four digits but does not cut a longer one: with prefix AB and year 2024, 7
// gives AB-2024-0007 and 12345 gives AB-2024-12345.
QString numeroDe(const Creation& c, qint64 sequence)
{
    return c.prefixe + QLatin1Char('-') + QString::number(c.annee) + QLatin1Char('-') +
           QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

// The counter write then the document write, for one commit.
Json ecrituresCreation(const Creation& c,
                       const DocumentRestLu& compteur,
                       qint64 sequence,
                       const QString& numero)
{
    const Carte champsCompteur{{QStringLiteral("annee"), Valeur(c.annee)},
                               {QStringLiteral("dernier_numero"), Valeur(sequence)},
                               {QStringLiteral("appareil_id"), Valeur(c.appareilId)}};
    // Works on a copy, so c.donnees stays without a number and the next attempt can insert a
    // different one.
    Carte document = c.donnees;
    document.inserer(c.champNumero, Valeur(numero));
    // A counter that was read is updated against its update time, so a number taken in between
    // shows as a conflict; a counter not there yet is created.
    const Json ecritureCompteur =
        compteur.existe && compteur.dateMiseAJour
            ? ecritureMiseAJour(c.cheminCompteur, champsCompteur, *compteur.dateMiseAJour)
            : ecritureCreation({QStringLiteral("modif_timestamp")}, c.cheminCompteur, champsCompteur);
    return Json::array({ecritureCompteur,
                        ecritureCreation({QStringLiteral("date_creation"), QStringLiteral("modif_timestamp")},
                                         c.cheminDocument, document)});
}

QCoro::Task<QString> boucleConflits(const Creation& c)
{
    for (int tentative = 1;; ++tentative) {
        const DocumentRestLu compteur = co_await traduit(lire(c.cheminCompteur));
        qint64 sequence = 1;
        // A counter of another year restarts the sequence. With annee 2023 and dernier_numero 41,
        // a creation in 2024 gets 1, while one in 2023 gets 42.
        if (compteur.existe && compteur.champs.valeur(QStringLiteral("annee")) == Valeur(c.annee)) {
            const Valeur dernier = compteur.champs.valeur(QStringLiteral("dernier_numero"));
            sequence = (dernier.estNombre() ? static_cast<qint64>(dernier.versReel()) : 0) + 1;
        }
        const QString numero = numeroDe(c, sequence);
        const Json ecritures = ecrituresCreation(c, compteur, sequence, numero);
        std::optional<ErreurCommitRest> refus;
        try {
            co_await valider(ecritures);
            co_return numero;
        } catch (const ErreurCommitRest& e) {
            refus = e;
        }
        if (refus->reseau() || !(refus->estConflitVersion() || refus->estDejaExistant()))
            throw traduire(*refus);
        // Looked up before trying again, because the refusal may mean that an earlier commit of
        // this document went through. The number it stored then wins over the one just computed.
        const DocumentRestLu existant = co_await traduit(lire(c.cheminDocument));
        if (existant.existe) {
            const Valeur stocke = existant.champs.valeur(c.champNumero);
            co_return stocke.estTexte() ? stocke.versTexte() : numero;
        }
        // The third refused commit is the last; its error goes to the caller.
        if (tentative >= 3)
            throw traduire(*refus);
    }
}

} // namespace

namespace CreationNumeroteeRestService
{

QCoro::Task<QString> creer(QString appareilId,
                           QString champNumero,
                           QString cheminCollection,
                           QString cheminCompteur,
                           QString documentId,
                           Carte donnees,
                           QString prefixe,
                           const Horloge* horloge)
{
    // The year is read once, in local time, so a retry that crosses New Year keeps it. The clock
    // is dereferenced here and must not be null.
    const Creation creation{appareilId,
                            champNumero,
                            cheminCollection + QLatin1Char('/') + documentId,
                            cheminCompteur,
                            std::move(donnees),
                            prefixe,
                            horloge->maintenant().versQDateTimeLocale().date().year()};
    // If a lost commit stored 0008, the second run computes 0009, is refused because the document
    // exists, and returns 0008.
    for (int run = 1;; ++run) {
        try {
            co_return co_await boucleConflits(creation);
        } catch (const ErreurFonctionServeur& e) {
            if (!e.reseau() || run >= 2)
                throw;
        }
        QTimer attente;
        attente.setSingleShot(true);
        attente.start(delaiReprise);
        co_await attente;
    }
}

} // namespace CreationNumeroteeRestService
