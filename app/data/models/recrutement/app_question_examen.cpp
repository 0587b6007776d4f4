/*
 * Converts exam-bank questions between stored documents and the import and export format, and
 * orders them for export. Reading goes through AppQuestionExamen::depuisFirestore, which builds
 * each option with AppOptionQuestion::depuisMap; writing mirrors it through versJson and versMap.
 * The document id is kept in memory but left out of the exported object, so an export alone does
 * not tell which document a question came from.
 */
#include "app/data/models/recrutement/app_question_examen.h"

#include <algorithm>

#include "app/domain/entities/lecture_champs.h"
#include "app/domain/entities/themes_examen_dealer.h"
#include "platform/values/erreur.h"

namespace
{
const QString quoiQuestionExamen = QStringLiteral("Question d'examen");
} // namespace

AppOptionQuestion AppOptionQuestion::depuisMap(const Carte& donnees)
{
    return {lireTexte(donnees, QStringLiteral("id"), QString(), quoiQuestionExamen),
            lireTexte(donnees, QStringLiteral("texte"), QString(), quoiQuestionExamen)};
}

Carte AppOptionQuestion::versMap() const
{
    return Carte{{QStringLiteral("id"), id}, {QStringLiteral("texte"), texte}};
}

AppQuestionExamen AppQuestionExamen::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppQuestionExamen q;
    q.id = id;
    q.theme = lireTexte(donnees, QStringLiteral("theme"), QString(), quoiQuestionExamen);
    // The type is read only to be checked: a value that is not a text throws, while its content is
    // not kept and does not reach versJson.
    lireTexte(donnees, QStringLiteral("type"), QStringLiteral("qcm"), quoiQuestionExamen);
    q.enonce = lireTexte(donnees, QStringLiteral("enonce"), QString(), quoiQuestionExamen);
    const Valeur options = donnees.valeur(QStringLiteral("options"));
    // A null passes, but any other value that is not a list is refused here, before the loop reads
    // the maps.
    if (!options.estNul() && !options.estListe())
        throw ErreurValeur(
            QStringLiteral("%1 : le champ options doit être une liste.").arg(quoiQuestionExamen));
    for (const Carte& o : lireListeCartes(donnees, QStringLiteral("options"), quoiQuestionExamen))
        q.options.append(AppOptionQuestion::depuisMap(o));
    q.bonneReponseId = lireTexte(donnees, QStringLiteral("bonne_reponse_id"), QString(), quoiQuestionExamen);
    q.points = lireNombre(donnees, QStringLiteral("points"), Nombre(qint64(1)), quoiQuestionExamen);
    q.actif = lireBooleenOptionnel(donnees, QStringLiteral("actif"), quoiQuestionExamen).value_or(true);
    return q;
}

Carte AppQuestionExamen::versJson() const
{
    Liste liste;
    for (const AppOptionQuestion& o : options)
        liste.push_back(o.versMap());
    return Carte{{QStringLiteral("theme"), theme},
                 {QStringLiteral("enonce"), enonce},
                 {QStringLiteral("options"), std::move(liste)},
                 {QStringLiteral("bonne_reponse_id"), bonneReponseId},
                 {QStringLiteral("points"), points.versValeur()},
                 {QStringLiteral("actif"), actif}};
}

void trierPourExport(QList<AppQuestionExamen>& questions)
{
    const QStringList& themes = themesExamenDealer();
    // Being stable, the sort leaves questions with the same theme position and statement in their
    // incoming order.
    std::stable_sort(questions.begin(), questions.end(),
                     [&](const AppQuestionExamen& a, const AppQuestionExamen& b) {
                         // indexOf gives -1 for an unlisted theme, which places it before position
                         // 0. Two different unlisted themes both get -1, so their questions mix
                         // and are ordered by statement alone.
                         const qsizetype ta = themes.indexOf(a.theme);
                         const qsizetype tb = themes.indexOf(b.theme);
                         if (ta != tb)
                             return ta < tb;
                         return a.enonce < b.enonce;
                     });
}
