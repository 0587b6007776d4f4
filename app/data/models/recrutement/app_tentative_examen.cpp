/*
 * Rebuilds an exam attempt from its document: the deadline first, then the questions, the answers
 * given and the scores. A missing deadline fails the whole reading, and so does one malformed
 * question or answer, so a caller gets either a complete attempt or an exception. Some fields are
 * read only for their type check and are not stored in the record.
 */
#include "app/data/models/recrutement/app_tentative_examen.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

namespace
{
const QString quoiTentativeExamen = QStringLiteral("Tentative d'examen");

// Integers and reals both come out as double; null gives none, which keeps a score of 0 distinct
// from no score.
std::optional<double> nombreOptionnel(const Carte& donnees, const QString& cle)
{
    const Valeur v = donnees.valeur(cle);
    if (v.estNul())
        return std::nullopt;
    if (!v.estNombre())
        throw ErreurValeur(
            QStringLiteral("%1 : le champ %2 doit être un nombre.").arg(quoiTentativeExamen, cle));
    return v.versReel();
}
} // namespace

AppQuestionExamenCandidat AppQuestionExamenCandidat::depuisMap(const Carte& donnees)
{
    // Null is refused here too, unlike in a bank question, because the value must be a list. An
    // empty list passes.
    if (!donnees.valeur(QStringLiteral("options")).estListe())
        throw ErreurValeur(
            QStringLiteral("%1 : le champ options doit être une liste.").arg(quoiTentativeExamen));
    AppQuestionExamenCandidat q;
    q.questionId = lireTexte(donnees, QStringLiteral("question_id"), QString(), quoiTentativeExamen);
    q.enonce = lireTexte(donnees, QStringLiteral("enonce"), QString(), quoiTentativeExamen);
    q.options = lireListeCartes(donnees, QStringLiteral("options"), quoiTentativeExamen);
    // Checked but not kept: the record has no member for the points.
    lireNombreOptionnel(donnees, QStringLiteral("points"), quoiTentativeExamen);
    return q;
}

AppTentativeExamen AppTentativeExamen::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppTentativeExamen t;
    t.id = id;
    const std::optional<Horodatage> fin =
        lireHorodatageOptionnel(donnees, QStringLiteral("date_fin_prevue"), quoiTentativeExamen);
    if (!fin)
        throw ErreurValeur(
            QStringLiteral("%1 : le champ date_fin_prevue est requis.").arg(quoiTentativeExamen));
    t.dateFinPrevue = fin->versQDateTimeUtc();
    // The next three reads keep nothing; they make a wrongly typed candidat_uid, statut or
    // date_soumission throw.
    lireTexte(donnees, QStringLiteral("candidat_uid"), QString(), quoiTentativeExamen);
    lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("en_cours"), quoiTentativeExamen);
    lireHorodatageOptionnel(donnees, QStringLiteral("date_soumission"), quoiTentativeExamen);
    for (const Carte& q : lireListeCartes(donnees, QStringLiteral("questions"), quoiTentativeExamen))
        t.questions.append(AppQuestionExamenCandidat::depuisMap(q));
    for (const auto& [question, option] :
         lireCarte(donnees, QStringLiteral("reponses"), quoiTentativeExamen)) {
        // One answer that is not a text rejects the whole attempt; it is not skipped.
        if (!option.estTexte())
            throw ErreurValeur(
                QStringLiteral("%1 : les réponses doivent être des textes.").arg(quoiTentativeExamen));
        t.reponses.insert(question, option.versTexte());
    }
    t.scoreFinal = nombreOptionnel(donnees, QStringLiteral("score_final"));
    t.scoreMax = nombreOptionnel(donnees, QStringLiteral("score_max"));
    return t;
}
