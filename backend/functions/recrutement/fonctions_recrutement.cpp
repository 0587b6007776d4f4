/*
 * Takes a network candidate from the timed exam to an active dealer who accepts the contract. The
 * exam functions share one attempt document, which moves from "en_cours" to a finished status, and
 * a separate document of correct answers under the same id, read back when the attempt is scored.
 * Starting draws the questions, saving merges one answer at a time, and submitting scores and
 * closes the attempt. An administrator's decisions drive the actor's "statut_cycle_vie", which
 * opens the exam and later the validation. Writes go through the context, so each call's writes
 * are committed together.
 */
#include "backend/functions/recrutement/fonctions_recrutement.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/codes_parrain.h"
#include "platform/reference/contrat_dealer.h"
#include "platform/values/identifiant.h"

namespace
{

// Each document here has a counterpart of the same id in corriges; demarrerExamen creates both in
// one call and soumettreExamen finds the second from the first's id.
const QString tentatives = QStringLiteral("tentatives_examen");
// The correct answers of each attempt's drawn questions, by attempt id: no client reads them.
const QString corriges = QStringLiteral("corriges_examen");
// The one status in which an attempt accepts answers and can be scored; with any other it counts
// as finished.
const QString enCours = QStringLiteral("en_cours");
// This key serves the attempts, the network actors and the result returned to the caller alike, so
// changing it touches all three.
const QString champStatut = QStringLiteral("statut");
const QString champReponses = QStringLiteral("reponses");
const QString champQuestions = QStringLiteral("questions");
// When each saved answer reached the server, by question id.
const QString champRecues = QStringLiteral("reponses_recues_le");
// The answers of a submission past the grace: kept, not scored.
const QString champHorsDelai = QStringLiteral("reponses_hors_delai");
// After the planned end, answers still count for this long (a submission sent at the end by a slow or
// briefly offline device).
constexpr qint64 graceFinExamenMs = 2 * 60 * 1000;

// A path of a single segment, whose text form is the name itself. Nested paths are built by hand
// in sauvegarderReponseExamen.
CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// Sets just the field and the value: the kind of filter and its operator stay at Filtre's
// defaults, on which the equality rests.
Filtre egal(const QString& nom, Valeur valeur)
{
    Filtre f;
    f.champ = champ(nom);
    f.valeur = std::move(valeur);
    return f;
}

// Sets no limit and no order, so callers must not count on which document comes first.
QList<DocumentStocke> documents(ContexteFonction& contexte, const QString& collection, const Filtre& filtre)
{
    RequeteStructuree requete;
    requete.collectionId = collection;
    requete.filtre = filtre;
    return contexte.executer(requete).documents;
}

// The caller must be the active network actor of its uid whose life cycle is "preselectionne".
void exigerCandidatPreselectionne(ContexteFonction& contexte)
{
    // The actor is looked up by its "uid" field and not by document id, so several documents may
    // match; one that meets both conditions is enough.
    const QList<DocumentStocke> acteurs =
        documents(contexte, QStringLiteral("reseau"), egal(QStringLiteral("uid"), contexte.appelant()->uid));
    const bool preselectionne = std::any_of(acteurs.begin(), acteurs.end(), [](const DocumentStocke& a) {
        // An actor without a status counts as active, while one without a life cycle fails the
        // second test.
        return a.champs.valeur(champStatut, Valeur(QStringLiteral("actif"))) ==
                   Valeur(QStringLiteral("actif")) &&
               a.champs.valeur(QStringLiteral("statut_cycle_vie")) ==
                   Valeur(QStringLiteral("preselectionne"));
    });
    if (!preselectionne)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("L'examen est réservé aux candidats présélectionnés."));
}

// A missing document gives an empty map: the delay, duration and pass mark then fall back to their
// defaults, but with no composition no question is drawn and demarrerExamen refuses to start.
Carte parcours(ContexteFonction& contexte)
{
    const auto d = contexte.lire(QStringLiteral("config/parcours_dealer"));
    return d ? d->champs : Carte();
}

// The default replaces a value that is absent, not a number, NaN or infinite. Zero and negative
// numbers pass through unchanged: a delay of 0, for instance, lifts the wait between attempts.
double nombre(const Carte& config, const QString& nom, double defaut)
{
    const Valeur v = config.valeur(nom);
    return v.estNombre() && std::isfinite(v.versReel()) ? v.versReel() : defaut;
}

// ISO text in UTC with milliseconds, so the planned end reads the same whatever the server's time
// zone.
QString texteDateFin(const Horodatage& fin)
{
    return fin.versQDateTimeUtc().toOffsetFromUtc(0).toString(Qt::ISODateWithMs);
}

// Serves both a new attempt and a resumed one, so the client gets the same shape either way. Its
// questions can be sent as they are stored, since the correct answers are kept in the other
// document.
Carte reponseTentative(const QString& id, const Carte& tentative)
{
    Carte reponse;
    reponse.inserer(QStringLiteral("tentativeId"), id);
    reponse.inserer(QStringLiteral("dateFinPrevue"),
                    texteDateFin(tentative.valeur(QStringLiteral("date_fin_prevue")).versHorodatage()));
    reponse.inserer(champQuestions, tentative.valeur(champQuestions));
    return reponse;
}

// Refuses a new attempt while the latest ended one is younger than the delay.
void exigerDelaiEcoule(ContexteFonction& contexte, const QList<DocumentStocke>& miennes, const Carte& config)
{
    // An attempt without a submission date is ignored; with none dated, there is nothing to wait
    // for.
    std::optional<Horodatage> derniere;
    for (const DocumentStocke& t : miennes) {
        const Valeur fin = t.champs.valeur(QStringLiteral("date_soumission"));
        if (fin.estHorodatage() && (!derniere || *derniere < fin.versHorodatage()))
            derniere = fin.versHorodatage();
    }
    if (!derniere)
        return;
    // The wait may be a fraction of a day. The default of 7 days gives 604,800,000 ms after the
    // submission, and 0.5 would give 43,200,000 ms; the exact millisecond is compared although the
    // message shows just the day, in the server's local time.
    const double jours = nombre(config, QStringLiteral("delai_nouvelle_tentative_jours"), 7);
    const qint64 possibleMs = derniere->millisecondes() + std::llround(jours * 86'400'000.0);
    if (contexte.maintenant().millisecondes() < possibleMs)
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Nouvelle tentative possible à partir du %1.")
                                 .arg(QDateTime::fromMSecsSinceEpoch(possibleMs)
                                          .toLocalTime()
                                          .toString(QStringLiteral("dd/MM/yyyy"))));
}

// One draw split in two: what the candidate may see, and the correct option of each question by
// question id. The two halves are stored in different documents.
struct Tirage {
    Liste questions;
    Carte bonnesReponses;
};

// For each entry of the composition in order, that many distinct active questions of the theme.
Tirage tirer(ContexteFonction& contexte, const Carte& config)
{
    // The whole bank is read once and filtered in memory for each entry, rather than queried theme
    // by theme.
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("questions_examen_dealer");
    const QList<DocumentStocke> banque = contexte.executer(requete).documents;
    Tirage tirage;
    for (const Valeur& entree : config.valeur(QStringLiteral("composition_examen")).liste()) {
        const Valeur theme = entree[QStringLiteral("theme")];
        const Valeur n = entree[QStringLiteral("nombre_questions")];
        // The count is cut to a whole number and never falls below 0: 2.9 asks for 2 questions,
        // while -1 or a text asks for none and the entry is skipped.
        const qint64 nombreVoulu =
            n.estNombre() && std::isfinite(n.versReel()) ? std::max<qint64>(0, qint64(n.versReel())) : 0;
        if (!theme.estTexte() || nombreVoulu == 0)
            continue;
        // These pointers refer into banque, which is const and outlives them; changing that list
        // inside the loop could leave them dangling.
        QList<const DocumentStocke*> candidates;
        for (const DocumentStocke& q : banque)
            if (q.champs.valeur(QStringLiteral("theme")) == theme &&
                q.champs.valeur(QStringLiteral("actif"), Valeur(true)) == Valeur(true) &&
                q.champs.valeur(QStringLiteral("options")).estListe())
                candidates.append(&q);
        std::shuffle(candidates.begin(), candidates.end(), *QRandomGenerator::global());
        // Taking the head of the shuffled list cannot pick a candidate twice for this entry. When
        // a theme has too few questions the exam is simply shorter: 5 wanted with 3 available
        // gives 3.
        for (qsizetype i = 0; i < std::min<qsizetype>(candidates.size(), nombreVoulu); ++i) {
            const DocumentStocke& q = *candidates[i];
            const QString id = q.chemin.section(QLatin1Char('/'), -1);
            // The served question is rebuilt field by field instead of copied, so that
            // "bonne_reponse_id" does not travel with it.
            Carte servie;
            servie.inserer(QStringLiteral("question_id"), id);
            servie.inserer(QStringLiteral("enonce"),
                           q.champs.valeur(QStringLiteral("enonce"), Valeur(QString())));
            Liste options;
            // Options are reduced to id and text for the same reason: anything else stored on them
            // stays in the bank.
            for (const Valeur& o : q.champs.valeur(QStringLiteral("options")).liste())
                options.push_back(Carte{{QStringLiteral("id"), o[QStringLiteral("id")].versTexte()},
                                        {QStringLiteral("texte"), o[QStringLiteral("texte")].versTexte()}});
            servie.inserer(QStringLiteral("options"), std::move(options));
            const Valeur points = q.champs.valeur(QStringLiteral("points"));
            // A question without numeric points is worth 1, the same fallback as in
            // soumettreExamen.
            servie.inserer(QStringLiteral("points"), points.estNombre() ? points : Valeur(1));
            tirage.questions.push_back(std::move(servie));
            tirage.bonnesReponses.inserer(id,
                                          q.champs.valeur(QStringLiteral("bonne_reponse_id")).versTexte());
        }
    }
    return tirage;
}

// {tentativeId, dateFinPrevue, questions}: the caller's attempt in progress as it stands, else a new one.
Valeur demarrerExamen(ContexteFonction& contexte, const Valeur&)
{
    exigerCandidatPreselectionne(contexte);
    const QList<DocumentStocke> miennes =
        documents(contexte, tentatives, egal(QStringLiteral("candidat_uid"), contexte.appelant()->uid));
    // Resuming comes before the delay and the draw: the candidate gets the same questions and the
    // same planned end back, so calling again neither extends the time nor changes the exam. This
    // also holds past the planned end, until the attempt is submitted.
    for (const DocumentStocke& t : miennes)
        if (t.champs.valeur(champStatut) == Valeur(enCours))
            return reponseTentative(t.chemin.section(QLatin1Char('/'), -1), t.champs);
    const Carte config = parcours(contexte);
    exigerDelaiEcoule(contexte, miennes, config);
    Tirage tirage = tirer(contexte, config);
    // Checked before anything is written, so a failed draw leaves no empty attempt for the next
    // call to resume.
    if (tirage.questions.empty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Aucune question n'est disponible pour l'examen."));

    const Horodatage maintenant = contexte.maintenant();
    const double minutes = nombre(config, QStringLiteral("duree_minutes"), 30);
    // The end is fixed now and stored, so a later change of "duree_minutes" does not affect a
    // running exam. The default of 30 minutes adds 1,800,000 ms.
    const Horodatage fin =
        Horodatage::depuisMillisecondes(maintenant.millisecondes() + std::llround(minutes * 60'000.0));
    const QString id = genererIdDocument();
    Carte tentative;
    tentative.inserer(QStringLiteral("candidat_uid"), contexte.appelant()->uid);
    tentative.inserer(champStatut, enCours);
    tentative.inserer(QStringLiteral("date_debut"), maintenant);
    tentative.inserer(QStringLiteral("date_fin_prevue"), fin);
    tentative.inserer(champQuestions, tirage.questions);
    // An empty map from the start, which sauvegarderReponseExamen then fills one question at a
    // time.
    tentative.inserer(champReponses, Carte());
    Ecriture e;
    e.chemin = tentatives + QLatin1Char('/') + id;
    e.champs = tentative;
    // The write requires that the document does not exist yet, so an id drawn twice cannot
    // overwrite another attempt.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
    // The correct answers go under the attempt's own id and in the same commit: without this
    // document soumettreExamen would find no correct answer and score 0.
    Ecriture cle;
    cle.chemin = corriges + QLatin1Char('/') + id;
    cle.champs.inserer(QStringLiteral("bonnes_reponses"), std::move(tirage.bonnesReponses));
    cle.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(cle));
    return reponseTentative(id, tentative);
}

// The caller's own attempt of the argument tentativeId (NOT_FOUND for any other, existing or not).
DocumentStocke tentativeDuCandidat(ContexteFonction& contexte, const ArgumentsFonction& arguments)
{
    const QString id =
        arguments.identifiant(QStringLiteral("tentativeId"), QStringLiteral("Aucun examen indiqué."));
    const auto t = contexte.lire(tentatives + QLatin1Char('/') + id);
    // Another candidate's attempt gets the same error as a missing one, so the reply does not
    // reveal that the id exists.
    if (!t || t->champs.valeur(QStringLiteral("candidat_uid")) != Valeur(contexte.appelant()->uid))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Examen introuvable."));
    return *t;
}

// Whether the option is one of those served for the question.
bool estServie(const Carte& tentative, const QString& questionId, const Valeur& reponseId)
{
    if (!reponseId.estTexte())
        return false;
    for (const Valeur& q : tentative.valeur(champQuestions).liste()) {
        // The option must belong to this very question: an option id served under a different
        // question is refused, as is a question that was not drawn.
        if (q[QStringLiteral("question_id")] != Valeur(questionId))
            continue;
        for (const Valeur& o : q[QStringLiteral("options")].liste())
            if (o[QStringLiteral("id")] == reponseId)
                return true;
    }
    return false;
}

// Whether an answer reaching the server now still counts: up to the planned end and its grace.
bool dansLesTemps(const Carte& tentative, const Horodatage& maintenant)
{
    const Horodatage fin = tentative.valeur(QStringLiteral("date_fin_prevue")).versHorodatage();
    // The limit is inclusive. For a 30-minute exam, an answer arriving exactly 32 minutes after
    // the start still counts and one a millisecond later does not.
    return maintenant.millisecondes() <= fin.millisecondes() + graceFinExamenMs;
}

// Records one answer at a time and tells the client nothing about its correctness. Answering the
// same question again replaces the earlier choice and its time of receipt.
Valeur sauvegarderReponseExamen(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerCandidatPreselectionne(contexte);
    const ArgumentsFonction arguments(donnees);
    const DocumentStocke t = tentativeDuCandidat(contexte, arguments);
    const Horodatage maintenant = contexte.maintenant();
    // Status is tested before time, so a finished attempt is reported as finished even when its
    // time has also run out.
    if (t.champs.valeur(champStatut) != Valeur(enCours))
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Cet examen est terminé."));
    if (!dansLesTemps(t.champs, maintenant))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le temps de l'examen est écoulé."));
    const QString questionId = arguments.texte(QStringLiteral("questionId"));
    const QString reponseId = arguments.texte(QStringLiteral("reponseId"));
    if (!estServie(t.champs, questionId, Valeur(reponseId)))
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Réponse inconnue."));
    Ecriture e;
    e.chemin = t.chemin;
    e.champs.inserer(champReponses, Carte{{questionId, reponseId}});
    e.champs.inserer(champRecues, Carte{{questionId, maintenant}});
    // The mask names the single entry inside each map. Masking the whole "reponses" field would
    // replace the map and drop the answers already saved. The question id is a path segment of its
    // own, separate from the dotted text.
    e.masque = QList<CheminChamp>{CheminChamp{{champReponses, questionId}, champReponses + u'.' + questionId},
                                  CheminChamp{{champRecues, questionId}, champRecues + u'.' + questionId}};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

// Shared by a first submission and its retries, which must answer with the same four keys.
Carte resultat(const Valeur& score, const Valeur& max, const Valeur& seuil, const Valeur& statut)
{
    Carte r;
    r.inserer(QStringLiteral("scoreFinal"), score);
    r.inserer(QStringLiteral("scoreMax"), max);
    r.inserer(QStringLiteral("seuilReussite"), seuil);
    r.inserer(champStatut, statut);
    return r;
}

// Turns whole scores back into integers, so 3.0 is stored as 3 while 2.5 stays a real. The bound
// lies below 2^53, up to which a double holds each integer exactly; NaN and infinities fail the
// test and stay reals.
Valeur nombreExact(double v)
{
    return v == std::floor(v) && std::abs(v) < 9e15 ? Valeur(qint64(v)) : Valeur(v);
}

// Scores the attempt with the submitted answers over the stored ones; a submission past the grace is
// kept apart and the attempt scored on the answers saved in time. A retry answers the stored result.
Valeur soumettreExamen(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerCandidatPreselectionne(contexte);
    const ArgumentsFonction arguments(donnees);
    const DocumentStocke t = tentativeDuCandidat(contexte, arguments);
    const Carte config = parcours(contexte);
    const Valeur seuilStocke = config.valeur(QStringLiteral("seuil_reussite"));
    // The pass mark comes from the current configuration and is not stored with the attempt, so a
    // retry reports the mark in force at that moment. It is returned for the caller to compare:
    // neither the score nor the status depends on it here.
    const Valeur seuil = seuilStocke.estNombre() ? seuilStocke : Valeur(70);
    // A finished attempt is answered before the new answers are looked at, so submitting again
    // cannot change the score.
    if (t.champs.valeur(champStatut) != Valeur(enCours))
        return resultat(t.champs.valeur(QStringLiteral("score_final"), Valeur(0)),
                        t.champs.valeur(QStringLiteral("score_max"), Valeur(0)), seuil,
                        t.champs.valeur(champStatut));

    const Horodatage maintenant = contexte.maintenant();
    const bool aTemps = dansLesTemps(t.champs, maintenant);
    // Starts from the answers saved during the exam, which count whether this submission is in
    // time or not. Each is checked again against the served options.
    Carte reponses;
    for (const auto& [q, r] : t.champs.valeur(champReponses).carte())
        if (estServie(t.champs, q, r))
            reponses.inserer(q, r);
    // The submission may omit its answers altogether, in which case the saved ones are scored
    // alone. Anything present that is not a map is refused.
    const Valeur& soumises = donnees.carte().valeur(champReponses);
    if (!soumises.estNul() && !soumises.estCarte())
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Réponses invalides."));
    Carte horsDelai;
    for (const auto& [q, r] : soumises.carte())
        if (estServie(t.champs, q, r))
            (aTemps ? reponses : horsDelai).inserer(q, r);

    const auto cle = contexte.lire(corriges + QLatin1Char('/') + t.chemin.section(QLatin1Char('/'), -1));
    // Without the document of correct answers the map is empty: the score is then 0 while the
    // maximum still adds up.
    const Carte bonnes = cle ? cle->champs.valeur(QStringLiteral("bonnes_reponses")).carte() : Carte();
    double score = 0;
    double max = 0;
    for (const Valeur& q : t.champs.valeur(champQuestions).liste()) {
        const Valeur points = q[QStringLiteral("points")];
        const double p = points.estNombre() ? points.versReel() : 1;
        // Each served question raises the maximum, answered or not. With questions worth 2, 1 and
        // 1 of which the first and last are right, the result is 3 out of 4.
        max += p;
        const QString id = q[QStringLiteral("question_id")].versTexte();
        const Valeur* bonne = bonnes.trouver(id);
        // A question with no recorded correct answer earns nothing, hence the test on bonne before
        // the comparison.
        if (bonne && reponses.valeur(id) == *bonne)
            score += p;
    }
    // The status looks at the planned end without the grace. A submission one minute late
    // therefore has its answers counted, yet the attempt is marked "termine_temps_ecoule".
    const bool enRetard = t.champs.valeur(QStringLiteral("date_fin_prevue")).versHorodatage() < maintenant;
    const QString statut =
        enRetard ? QStringLiteral("termine_temps_ecoule") : QStringLiteral("termine_soumis");
    Ecriture e;
    e.chemin = t.chemin;
    e.champs.inserer(champStatut, statut);
    // The whole map is replaced this time, so what is stored matches exactly the answers that were
    // scored.
    e.champs.inserer(champReponses, reponses);
    // This date starts the waiting period that exigerDelaiEcoule applies to the next attempt.
    e.champs.inserer(QStringLiteral("date_soumission"), maintenant);
    e.champs.inserer(QStringLiteral("score_final"), nombreExact(score));
    e.champs.inserer(QStringLiteral("score_max"), nombreExact(max));
    e.masque =
        QList<CheminChamp>{champ(champStatut), champ(champReponses), champ(QStringLiteral("date_soumission")),
                           champ(QStringLiteral("score_final")), champ(QStringLiteral("score_max"))};
    // The field and its mask entry are added together and only when there are late answers; a
    // masked field left without a value would not mean the same thing.
    if (!horsDelai.estVide()) {
        e.champs.inserer(champHorsDelai, std::move(horsDelai));
        e.masque->append(champ(champHorsDelai));
    }
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return resultat(nombreExact(score), nombreExact(max), seuil, Valeur(statut));
}

void exigerOperateur(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée aux administrateurs."));
}

// Preselects, rejects or reactivates a candidate; a rejection disables the account's sign-in (its data
// kept), a reactivation enables it again. The status it already has changes nothing.
Valeur gererStatutCandidatureDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée aux administrateurs."));
    const ArgumentsFonction arguments(donnees);
    const QString uid =
        arguments.identifiant(QStringLiteral("uid"), QStringLiteral("Aucun candidat indiqué."));
    const QString nouveau = arguments.texte(QStringLiteral("nouveauStatut"));
    const auto acteur = contexte.lire(QStringLiteral("reseau/") + uid);
    if (!acteur)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Candidat introuvable."));
    const QString actuel = acteur->champs.valeur(QStringLiteral("statut_cycle_vie")).versTexte();
    // Comes before the table of transitions, which lists no status as leading to itself: a
    // repeated request succeeds instead of being refused.
    if (actuel == nouveau)
        return Carte();
    // The changes allowed from each status. A rejected candidate goes back to "candidat" and must
    // be preselected again. "dealer" is absent both as a start and as a target, since
    // validerCandidatEnDealer makes that change; an unlisted status yields an empty list and is
    // refused.
    static const QHash<QString, QStringList> permis{
        {QStringLiteral("candidat"), {QStringLiteral("preselectionne"), QStringLiteral("rejete")}},
        {QStringLiteral("preselectionne"), {QStringLiteral("rejete")}},
        {QStringLiteral("rejete"), {QStringLiteral("candidat")}},
    };
    if (!permis.value(actuel).contains(nouveau))
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Ce changement de statut n'est pas possible depuis « %1 ».").arg(actuel));
    Ecriture e;
    e.chemin = acteur->chemin;
    e.champs.inserer(QStringLiteral("statut_cycle_vie"), nouveau);
    e.masque = QList<CheminChamp>{champ(QStringLiteral("statut_cycle_vie"))};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    const bool rejet = nouveau == QLatin1String("rejete");
    // Sign-in changes only on entering or leaving "rejete". Going from "candidat" to
    // "preselectionne" does not touch the account.
    if (rejet || actuel == QLatin1String("rejete")) {
        // The account id is the actor's "uid" field, or the document id when the field is absent.
        // An actor with no account changes status all the same.
        const QString compte = acteur->champs.valeur(QStringLiteral("uid"), Valeur(uid)).versTexte();
        ServiceComptes& comptes = contexte.comptes();
        if (comptes.compte(compte)) {
            comptes.desactiver(compte, rejet);
            // The account is changed right away, outside the document writes, so the opposite
            // change is registered in case these are not committed. The id and the flag are
            // captured by value because the callback can run after this function has returned.
            contexte.siNonValide([&comptes, compte, rejet] { comptes.desactiver(compte, !rejet); });
        }
    }
    return Carte();
}

// A parent must be another active actor already validated (no life cycle, or "dealer").
void exigerParentValide(ContexteFonction& contexte, const QString& candidatUid, const QString& parentId)
{
    // Choosing the candidate as its own parent yields no actor without a read, and so ends in the
    // same refusal as a missing one.
    const auto parent =
        parentId == candidatUid ? std::nullopt : contexte.lire(QStringLiteral("reseau/") + parentId);
    if (!parent || !estActeurEnService(parent->champs))
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Ce parent ne peut pas être choisi : choisissez un acteur validé du réseau."));
}

// Turns a preselected candidate into an active dealer with a new referral code, under the parent when
// one is given; a retry on a validated dealer answers its code.
Valeur validerCandidatEnDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerOperateur(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString uid =
        arguments.identifiant(QStringLiteral("candidatUid"), QStringLiteral("Aucun candidat indiqué."));
    const std::optional<QString> parentId = arguments.identifiantOptionnel(QStringLiteral("parentId"));
    const auto acteur = contexte.lire(QStringLiteral("reseau/") + uid);
    // A missing actor gives a null life cycle, which matches neither status below, so the function
    // throws before acteur is dereferenced.
    const Valeur cycle = acteur ? acteur->champs.valeur(QStringLiteral("statut_cycle_vie")) : Valeur();
    // Tested before the parent, so a retry returns the existing code without drawing a new one and
    // without applying the parent it was given.
    if (cycle == Valeur(QStringLiteral("dealer")) &&
        acteur->champs.valeur(QStringLiteral("code_parrain")).estTexte())
        return Carte{{QStringLiteral("codeParrain"), acteur->champs.valeur(QStringLiteral("code_parrain"))}};
    if (cycle != Valeur(QStringLiteral("preselectionne")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce candidat n'est pas présélectionné."));
    if (parentId)
        exigerParentValide(contexte, uid, *parentId);
    // Drawn after the checks, as each draw queries the store for collisions.
    const QString code = tirerCodeParrainUnique(contexte);
    Ecriture e;
    e.chemin = acteur->chemin;
    // This list becomes the update mask, so it must name each field set below: a value inserted
    // without its name here would not be part of the update.
    const QStringList champs{QStringLiteral("statut_cycle_vie"), QStringLiteral("type"),
                             QStringLiteral("position"),         champStatut,
                             QStringLiteral("code_parrain"),     QStringLiteral("contrat_dealer_requis"),
                             QStringLiteral("parent_id")};
    e.champs.inserer(QStringLiteral("statut_cycle_vie"), QStringLiteral("dealer"));
    e.champs.inserer(QStringLiteral("type"), QStringLiteral("dealer"));
    e.champs.inserer(QStringLiteral("position"), QStringLiteral("dealer"));
    e.champs.inserer(champStatut, QStringLiteral("actif"));
    e.champs.inserer(QStringLiteral("code_parrain"), code);
    e.champs.inserer(QStringLiteral("contrat_dealer_requis"), true);
    // Without a parent the field is written as null, so a parent recorded earlier does not remain.
    e.champs.inserer(QStringLiteral("parent_id"), parentId ? Valeur(*parentId) : Valeur());
    QList<CheminChamp> masque;
    for (const QString& c : champs)
        masque.append(champ(c));
    e.masque = masque;
    // The validation date is set by the store at commit and goes through the transformations, not
    // through the mask.
    e.transformations.append(
        {champ(QStringLiteral("date_validation")), Transformation::Genre::HeureServeur, {}, {}});
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte{{QStringLiteral("codeParrain"), code}};
}

// The caller's acceptance of the current dealer contract.
Valeur accepterContratDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    const QString versionActuelle = versionContratDealerActuelle();
    const QList<DocumentStocke> acteurs =
        documents(contexte, QStringLiteral("reseau"), egal(QStringLiteral("uid"), contexte.appelant()->uid));
    if (acteurs.isEmpty())
        throw ErreurFonction(CodeStatut::PermissionRefusee, QStringLiteral("Compte réseau introuvable."));
    const ArgumentsFonction arguments(donnees);
    // The client must send the version it accepts. An acceptance of any version but the current
    // one is refused, so agreeing to an older text is not recorded as agreeing to this one.
    if (arguments.texte(QStringLiteral("version")) != versionActuelle)
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Version du contrat inconnue."));
    const DocumentStocke& acteur = acteurs.front();
    // Accepting the same version again writes nothing, which keeps the date of the first
    // acceptance.
    if (acteur.champs.valeur(QStringLiteral("contrat_dealer_version_acceptee")) == Valeur(versionActuelle))
        return Carte();
    Ecriture e;
    e.chemin = acteur.chemin;
    e.champs.inserer(QStringLiteral("contrat_dealer_version_acceptee"), versionActuelle);
    e.masque = QList<CheminChamp>{champ(QStringLiteral("contrat_dealer_version_acceptee"))};
    e.transformations.append(
        {champ(QStringLiteral("date_acceptation_contrat")), Transformation::Genre::HeureServeur, {}, {}});
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

} // namespace

// No access level is passed, so each function takes the registry's default, which requires a
// signed-in caller. The functions rely on this when they dereference contexte.appelant() without a
// test; registering one as public would break that. The names are those that callers pass to
// RegistreFonctions::appeler.
void enregistrerFonctionsRecrutement(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("demarrerExamen"), demarrerExamen);
    registre.enregistrer(QStringLiteral("sauvegarderReponseExamen"), sauvegarderReponseExamen);
    registre.enregistrer(QStringLiteral("soumettreExamen"), soumettreExamen);
    registre.enregistrer(QStringLiteral("gererStatutCandidatureDealer"), gererStatutCandidatureDealer);
    registre.enregistrer(QStringLiteral("validerCandidatEnDealer"), validerCandidatEnDealer);
    registre.enregistrer(QStringLiteral("accepterContratDealer"), accepterContratDealer);
}
