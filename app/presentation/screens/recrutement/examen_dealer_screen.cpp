/*
 * Runs one exam attempt from loading to the result route. _initialiser resumes or starts the
 * attempt, then either the message page or a freshly built exam page is shown. Choices go first
 * into m_reponses, the copy that submission sends, and are also saved one by one in the
 * background. The countdown and the button both lead to _soumettre, where m_soumission keeps a
 * second submission from starting. Coroutines hold the screen by QPointer and test it again after
 * waiting, because the screen may be destroyed in the meantime.
 */
#include "app/presentation/screens/recrutement/examen_dealer_screen.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/recrutement/examen_dealer_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/navigation_retour.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/erreur.h"

namespace
{
const QString routeResultat = QStringLiteral("/reseau/examen/resultat");

// Turns a captured exception into text for the message page by rethrowing it and catching from the
// most specific type to the least; Erreur comes first so that its own message is used.
QString texteEchec(std::exception_ptr echec)
{
    QString texte;
    try {
        std::rethrow_exception(echec);
    } catch (const Erreur& e) {
        texte = e.message();
    } catch (const std::exception& e) {
        texte = QString::fromUtf8(e.what());
    } catch (...) {
        texte = QStringLiteral("Erreur inconnue.");
    }
    // Drops the first "Exception: " marker wherever it stands; 11 is its length, colon and space
    // included. "Exception: Examen fermé" becomes "Examen fermé".
    const qsizetype i = texte.indexOf(QStringLiteral("Exception: "));
    return i < 0 ? texte : texte.remove(i, 11);
}

// The attempt that demarrerExamen answers, with no answers yet.
AppTentativeExamen tentativeDemarree(const Carte& reponse)
{
    const Valeur questions = reponse.valeur(QStringLiteral("questions"));
    // The reply is checked before use: the exceptions thrown in this function are caught by
    // _initialiser and end as text on the message page, so a half-read attempt is never displayed.
    if (!questions.estListe())
        throw ErreurValeur(QStringLiteral("Réponse du serveur illisible : questions absentes."));
    // ISODateWithMs also reads dates without milliseconds. An invalid end must be refused here, as
    // the countdown is computed from it.
    const QDateTime fin =
        QDateTime::fromString(reponse.valeur(QStringLiteral("dateFinPrevue")).versTexte(), Qt::ISODateWithMs);
    if (!fin.isValid())
        throw ErreurValeur(QStringLiteral("Réponse du serveur illisible : date de fin invalide."));
    AppTentativeExamen t;
    t.id = reponse.valeur(QStringLiteral("tentativeId")).versTexte();
    t.dateFinPrevue = fin.toUTC();
    for (const Valeur& q : questions.liste()) {
        if (!q.estCarte())
            throw ErreurValeur(QStringLiteral("Réponse du serveur illisible : question invalide."));
        t.questions.append(AppQuestionExamenCandidat::depuisMap(q.carte()));
    }
    return t;
}

// Converts the submission's reply into the values handed to the result route. Whole numbers,
// reals, texts and booleans are kept; a value of another kind, such as a list or a nested map, is
// left out together with its key.
QMap<QString, QVariant> versVariantes(const Carte& carte)
{
    QMap<QString, QVariant> m;
    for (const auto& [cle, v] : carte) {
        if (v.estEntier())
            m.insert(cle, v.versEntier());
        else if (v.estReel())
            m.insert(cle, v.versReel());
        else if (v.estTexte())
            m.insert(cle, v.versTexte());
        else if (v.estBooleen())
            m.insert(cle, v.versBooleen());
    }
    return m;
}

// Parameters are taken by value because the coroutine outlives the call that starts it: references
// to the caller's strings could dangle after the first suspension. The shared repository stays
// alive for the same reason.
QCoro::Task<> sauvegarderSansErreur(std::shared_ptr<ExamenDealerRepository> depot,
                                    QString questionId,
                                    QString optionId,
                                    QString tentativeId)
{
    try {
        co_await depot->sauvegarderReponse(questionId, optionId, tentativeId);
    } catch (...) {
        // The choice stays local and goes with the submission.
    }
}
} // namespace

ExamenDealerScreen::ExamenDealerScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("examenDealerScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages);
    // Page order matters: loading is index 0 and the message page index 1, which afficherErreur
    // selects by number. The exam page is added later, once its questions are known.
    m_pages->addWidget(pageChargement(m_pages));

    auto* pageMessage = new QWidget(m_pages);
    auto* colonneMessage = new QVBoxLayout(pageMessage);
    colonneMessage->setContentsMargins(0, 0, 0, 0);
    colonneMessage->addWidget(new BarreApplication(QStringLiteral("Examen"), pageMessage));
    m_message = new QLabel(pageMessage);
    m_message->setObjectName(QStringLiteral("messageExamen"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(24, 24, 24, 24);
    appliquerStyleTexte(m_message, AppTextStyles::texteCourant());
    colonneMessage->addWidget(m_message, 1);
    m_pages->addWidget(pageMessage);

    lancerDetache(_initialiser(this), this);
}

// Static and given a QPointer, so that nothing depends on this after a suspension. The outcome is
// kept in locals until the screen has been found alive.
QCoro::Task<> ExamenDealerScreen::_initialiser(QPointer<ExamenDealerScreen> ecran)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    const std::optional<UtilisateurCloud> utilisateur =
        ecran->m_conteneur->lire(firebaseAuthProvider)->utilisateurActuel();
    if (!utilisateur)
        co_return;
    const std::shared_ptr<ExamenDealerRepository> depot =
        ecran->m_conteneur->lire(examenDealerRepositoryProvider);
    std::exception_ptr echec;
    std::optional<AppTentativeExamen> tentative;
    try {
        // An attempt in progress comes first, with its recorded answers and its original end, so
        // reopening the screen does not grant fresh time. A new one is started only when none is
        // found.
        tentative = co_await depot->trouverTentativeEnCours(utilisateur->uid);
        if (!tentative) {
            const Carte reponse = co_await depot->demarrerExamen();
            tentative = tentativeDemarree(reponse);
        }
    } catch (...) {
        // The exception is stored rather than displayed here, so that success and failure share
        // the liveness test below before touching the screen.
        echec = std::current_exception();
    }
    if (!ecran)
        co_return;
    ecran->m_chargement = false;
    if (echec)
        ecran->afficherErreur(texteEchec(echec));
    else
        ecran->afficherExamen(std::move(*tentative));
}

void ExamenDealerScreen::afficherErreur(const QString& message)
{
    m_message->setText(message);
    m_pages->setCurrentIndex(1);
}

void ExamenDealerScreen::afficherExamen(AppTentativeExamen tentative)
{
    // The answers must be copied before the attempt is moved on the next line; read afterwards,
    // they could be empty.
    m_reponses = tentative.reponses;
    m_tentative = std::move(tentative);
    refuserRetour(this, true);

    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pageExamen"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Examen Dealer"), page);
    m_temps = new QLabel(barre);
    m_temps->setObjectName(QStringLiteral("tempsRestant"));
    appliquerStyleTexte(m_temps, AppTextStyles::sousTitre());
    barre->layout()->addWidget(m_temps);
    colonne->addWidget(barre);

    ColonneDefilante defilante = colonneDefilante(page, 16, 12);
    int numero = 0;
    for (const AppQuestionExamenCandidat& q : m_tentative->questions) {
        auto* carte = new QFrame(defilante.contenu);
        carte->setObjectName(QStringLiteral("question_") + q.questionId);
        carte->setStyleSheet(
            QStringLiteral("#%1 { background: white; border-radius: 12px; }").arg(carte->objectName()));
        auto* colonneCarte = new QVBoxLayout(carte);
        colonneCarte->setContentsMargins(16, 12, 16, 12);
        auto* enonce = new QLabel(QString::number(++numero) + QStringLiteral(". ") + q.enonce, carte);
        enonce->setWordWrap(true);
        appliquerStyleTexte(enonce, AppTextStyles::sousTitre());
        colonneCarte->addWidget(enonce);
        auto* groupe = new QButtonGroup(carte);
        groupe->setExclusive(true);
        for (const Carte& option : q.options) {
            const QString optionId = option.valeur(QStringLiteral("id")).versTexte();
            auto* choix = new QRadioButton(option.valeur(QStringLiteral("texte")).versTexte(), carte);
            choix->setObjectName(QStringLiteral("option_%1_%2").arg(q.questionId, optionId));
            // value() gives an empty string for an unanswered question, which would equal an
            // option whose id is empty; contains() keeps such an option from being ticked.
            choix->setChecked(m_reponses.value(q.questionId) == optionId &&
                              m_reponses.contains(q.questionId));
            groupe->addButton(choix);
            colonneCarte->addWidget(choix);
            // clicked comes from the user's action and not from setChecked, so restoring earlier
            // answers above does not save them again. The ids are captured by copy, as the loop
            // variables do not last.
            connect(choix, &QRadioButton::clicked, this,
                    [this, questionId = q.questionId, optionId] { _choisirReponse(questionId, optionId); });
        }
        // Kept so that afficherSoumission can lock and unlock the choices.
        m_groupes.append(groupe);
        defilante.colonne->addWidget(carte);
    }
    defilante.colonne->addStretch(1);
    colonne->addWidget(defilante.zone, 1);

    auto* bas = new QWidget(page);
    auto* ligneBas = new QHBoxLayout(bas);
    ligneBas->setContentsMargins(16, 12, 16, 12);
    m_soumettre = new PrimaryButton(
        QStringLiteral("Soumettre"), [this] { lancerDetache(_soumettre(this), this); }, bas);
    m_soumettre->setObjectName(QStringLiteral("boutonSoumettre"));
    ligneBas->addWidget(m_soumettre, 1);
    m_indicateurSoumission = indicateurProgression(bas, QStringLiteral("indicateurSoumission"));
    m_indicateurSoumission->hide();
    ligneBas->addWidget(m_indicateurSoumission, 1, Qt::AlignCenter);
    colonne->addWidget(bas);

    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Must come last: the first update writes to m_temps and, when the end is already past, starts
    // a submission that uses the button, the indicator and the groups.
    _demarrerChronometre();
}

// Starts a countdown under a new generation number. The immediate update avoids a blank second,
// but may find the time over and stop the countdown: generation 1 then becomes 2, the test fails
// and no loop is launched.
void ExamenDealerScreen::_demarrerChronometre()
{
    const int generation = ++m_generationChronometre;
    _mettreAJourTempsRestant();
    if (generation == m_generationChronometre)
        lancerDetache(boucleChronometre(this, generation), this);
}

// Stops without cancelling the pending wait: a loop started under an older number sees the
// mismatch when it wakes and ends.
void ExamenDealerScreen::arreterChronometre()
{
    ++m_generationChronometre;
}

QCoro::Task<> ExamenDealerScreen::boucleChronometre(QPointer<ExamenDealerScreen> ecran, int generation)
{
    while (ecran && ecran->m_conteneur && ecran->m_generationChronometre == generation) {
        const Horloge* horloge = ecran->m_conteneur->lire(horlogeProvider);
        co_await horloge->attendre(std::chrono::seconds(1));
        // During the second just waited, the screen may have been destroyed or the countdown
        // stopped, so both are tested again before the update.
        if (!ecran || ecran->m_generationChronometre != generation)
            co_return;
        ecran->_mettreAJourTempsRestant();
    }
}

// Recomputes the remaining time from the planned end on each call instead of subtracting a second,
// so late ticks do not add up to a drift.
void ExamenDealerScreen::_mettreAJourTempsRestant()
{
    if (!m_tentative || !m_conteneur)
        return;
    const qint64 maintenantMs = m_conteneur->lire(horlogeProvider)->maintenant().millisecondes();
    const qint64 restantMs = m_tentative->dateFinPrevue.toMSecsSinceEpoch() - maintenantMs;
    // Strictly negative: with exactly 0 ms left the label shows zero and submission waits for a
    // later tick. Whole seconds are rounded down, so 61,999 ms count as 61 s.
    if (restantMs < 0) {
        arreterChronometre();
        m_tempsRestantS = 0;
        lancerDetache(_soumettre(this), this);
    } else {
        m_tempsRestantS = restantMs / 1000;
    }
    const TempsRestantExamen temps = formaterDureeExamen(m_tempsRestantS);
    m_temps->setText(temps.texte);
    m_temps->setStyleSheet(
        QStringLiteral("color: %1;").arg(temps.rouge ? QStringLiteral("#DC2626") : QStringLiteral("white")));
}

void ExamenDealerScreen::_choisirReponse(const QString& questionId, const QString& optionId)
{
    if (!m_tentative || !m_conteneur)
        return;
    // Recorded locally before the background save, so submission has the latest choice even if
    // that save fails or is still running. Choosing again replaces the question's previous answer.
    m_reponses.insert(questionId, optionId);
    lancerDetache(sauvegarderSansErreur(m_conteneur->lire(examenDealerRepositoryProvider), questionId,
                                        optionId, m_tentative->id),
                  this);
}

// Applies m_soumission to the page in both directions: the indicator takes the button's place and
// the choices are locked while the copied answers are being sent, then restored if the sending
// fails.
void ExamenDealerScreen::afficherSoumission()
{
    m_soumettre->setVisible(!m_soumission);
    m_indicateurSoumission->setVisible(m_soumission);
    for (QButtonGroup* groupe : m_groupes)
        for (QAbstractButton* choix : groupe->buttons())
            choix->setEnabled(!m_soumission);
}

QCoro::Task<> ExamenDealerScreen::_soumettre(QPointer<ExamenDealerScreen> ecran)
{
    if (!ecran || !ecran->m_conteneur || ecran->m_soumission || !ecran->m_tentative)
        co_return;
    // Set before the first suspension, so that a click and an expired countdown cannot both get
    // past the guard above.
    ecran->m_soumission = true;
    ecran->afficherSoumission();
    ecran->arreterChronometre();
    const std::shared_ptr<ExamenDealerRepository> depot =
        ecran->m_conteneur->lire(examenDealerRepositoryProvider);
    // The router, the answers and the attempt's id are taken before waiting; after it, the code
    // needs no access to the container.
    const std::shared_ptr<Routeur> routeur = ecran->m_conteneur->lire(appRouterProvider);
    const QMap<QString, QString> reponses = ecran->m_reponses;
    const QString tentativeId = ecran->m_tentative->id;
    std::optional<Carte> resultat;
    try {
        resultat = co_await depot->soumettreExamen(reponses, tentativeId);
    } catch (...) {
        resultat.reset();
    }
    if (!ecran)
        co_return;
    // An empty result means the call threw. The answers are still in m_reponses, so unlocking the
    // page lets the candidate submit them again.
    if (!resultat) {
        ecran->m_soumission = false;
        ecran->afficherSoumission();
        co_return;
    }
    // Converted beforehand into a local, and no member is read once the route is replaced, since
    // this screen gives way to the next.
    const QMap<QString, QVariant> extra = versVariantes(*resultat);
    remplacer(*routeur, routeResultat, extra);
}
