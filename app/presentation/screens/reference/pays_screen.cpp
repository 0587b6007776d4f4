/*
 * Shows the list of countries and drives its changes and the country-code migration. The
 * repository stream and the session feed members such as m_pays, m_uid and m_supraAdmin, and
 * afficher() redraws the screen from them. The actions are coroutines: they raise a busy flag,
 * redraw, wait for the repository, then store a message, lower the flag and redraw. The migration
 * runs in order: simuler() keeps its result in m_derniereSimulation, appliquer() needs that result
 * and consumes it. As the screen can be destroyed during a wait, members are touched afterwards
 * only if a QPointer to it still holds.
 */
#include "app/presentation/screens/reference/pays_screen.h"

#include <exception>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/reference/pays_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/pays/saisie_pays.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/screens/reference/dialogue_confirmation_migration.h"
#include "app/presentation/screens/reference/dialogue_pays.h"
#include "app/presentation/screens/reference/dialogue_resultat_migration.h"
#include "app/presentation/screens/reference/dialogue_simulation_pays.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/reference/corps_referentiel.h"
#include "platform/reference/pays_depart.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

QPushButton* bouton(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    return b;
}

// The text can be selected with the mouse, so that an error message can be copied.
QLabel* message(const QString& nom, bool rouge, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const StyleTexte style = AppTextStyles::texteCourant();
    appliquerStyleTexte(l, rouge ? style.avecCouleur(QColor(CouleursApp::erreur)) : style);
    return l;
}

// An absent text hides the label and also empties it, so no old message remains. autorise lets the
// caller keep a message hidden although it exists.
void montrer(QLabel* libelle, const std::optional<QString>& texte, bool autorise = true)
{
    libelle->setVisible(autorise && texte.has_value());
    libelle->setText(texte.value_or(QString()));
}

// Gives "+237 · XAF", or "+237 · sans devise" for a country with no default currency.
QString sousTitre(const AppPays& pays)
{
    return pays.indicatif + QStringLiteral(" · ") +
           pays.deviseCodeDefaut.value_or(QStringLiteral("sans devise"));
}

// A list not yet received counts as empty and gives an empty set.
QSet<QString> codesDe(const std::optional<QList<AppPays>>& pays)
{
    QSet<QString> codes;
    for (const AppPays& p : pays.value_or(QList<AppPays>()))
        codes.insert(p.code);
    return codes;
}

} // namespace

PaysScreen::PaysScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_depot(conteneur.lire(paysRepositoryProvider))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Pays"), this);
    m_ajouter = boutonAjouterReferentiel(barre, QStringLiteral("Nouveau pays"));
    // The test is repeated at click time, because the state may have changed since the button was
    // last enabled.
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        if (peutModifier())
            lancerDetache(ouvrirDialoguePays(std::nullopt), this);
    });
    disposition->addWidget(barre);
    m_corps = new CorpsReferentiel(this);
    disposition->addWidget(m_corps, 1);

    auto* entete = new QWidget(m_corps->contenu());
    auto* colonne = new QVBoxLayout(entete);
    colonne->setContentsMargins(0, 0, 0, 0);
    m_initialiser =
        bouton(QStringLiteral("initialiser"), QStringLiteral("Initialiser les pays de départ"), entete);
    // This test is also what semer() relies on to read *m_uid, as it does not check it itself.
    connect(m_initialiser, &QPushButton::clicked, this, [this] {
        if (peutModifier())
            lancerDetache(semer(), this);
    });
    colonne->addWidget(m_initialiser);
    auto* migration = new QHBoxLayout;
    m_simuler = bouton(QStringLiteral("simuler"), QStringLiteral("Simuler la migration"), entete);
    connect(m_simuler, &QPushButton::clicked, this, [this] { lancerDetache(simuler(), this); });
    m_voirResultat =
        bouton(QStringLiteral("voirResultat"), QStringLiteral("Voir le dernier résultat"), entete);
    connect(m_voirResultat, &QPushButton::clicked, this, [this] {
        if (m_derniereSimulation)
            lancerDetache(montrerSimulation(*m_derniereSimulation), this);
    });
    m_appliquer = bouton(QStringLiteral("appliquer"), QStringLiteral("Appliquer la migration"), entete);
    connect(m_appliquer, &QPushButton::clicked, this, [this] { lancerDetache(appliquer(), this); });
    migration->addWidget(m_simuler);
    migration->addWidget(m_voirResultat);
    migration->addWidget(m_appliquer);
    migration->addStretch(1);
    colonne->addLayout(migration);
    m_texteErreurSimulation = message(QStringLiteral("erreurSimulation"), true, entete);
    colonne->addWidget(m_texteErreurSimulation);
    m_reessayer = bouton(QStringLiteral("reessayer"), QStringLiteral("Réessayer"), entete);
    // A retry is a full new simulation; simuler() clears the previous error.
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerDetache(simuler(), this); });
    colonne->addWidget(m_reessayer, 0, Qt::AlignLeft);
    m_texteErreurApplication = message(QStringLiteral("erreurApplication"), true, entete);
    colonne->addWidget(m_texteErreurApplication);
    m_texteErreur = message(QStringLiteral("erreurEcran"), true, entete);
    colonne->addWidget(m_texteErreur);
    m_texteInformation = message(QStringLiteral("information"), false, entete);
    colonne->addWidget(m_texteInformation);
    m_corps->definirEntete(entete);

    // Subscribed after the widgets are built, since both callbacks end in afficher(), which uses
    // them. New data clears a stream error; an error leaves the last list in m_pays but takes
    // precedence on screen.
    m_abonnement = m_depot->ecouterPays().ecouter(
        [this](const QList<AppPays>& pays) {
            m_pays = pays;
            m_erreurFlux.reset();
            afficher();
        },
        [this](std::exception_ptr e) {
            m_erreurFlux = QStringLiteral("Erreur : ") + texteErreur(e);
            afficher();
        });

    partie([this](Lecteur& l) {
        // A session still without a value and a session with no user both end as no uid, which
        // blocks changes through peutModifier().
        const auto utilisateur = l.watch(authStateProvider).valeur().value_or(std::nullopt);
        m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        m_supraAdmin = profil && profil->typeCompte == AppTypeCompte::supraAdmin;
        afficher();
    });
}

QDialog* PaysScreen::dialogue() const
{
    return m_dialogue;
}

// Keeps the open dialog so that a second one is refused while it is shown. Call it before opening:
// the reference is cleared by finished, and it would otherwise block later dialogs until the
// object is deleted.
void PaysScreen::retenirDialogue(QDialog* dialogue)
{
    m_dialogue = dialogue;
    connect(dialogue, &QDialog::finished, this, [this] { m_dialogue.clear(); });
}

// A change needs a signed-in user and no other write in progress.
bool PaysScreen::peutModifier() const
{
    return m_uid.has_value() && !m_occupe;
}

// Redraws from the members alone, so call it after changing one of them. A stream error comes
// first, then loading, then the content.
void PaysScreen::afficher()
{
    // Done before the early returns, so the add button stays up to date during an error or loading
    // too.
    m_ajouter->setEnabled(peutModifier());
    if (m_erreurFlux) {
        m_corps->afficherErreur(*m_erreurFlux);
        return;
    }
    if (!m_pays) {
        m_corps->afficherChargement();
        return;
    }
    m_initialiser->setEnabled(peutModifier());
    // A simulation in progress hides the previous result, so it can be neither viewed nor applied
    // meanwhile.
    const bool resultatVisible = m_supraAdmin && m_derniereSimulation && !m_simulation;
    m_simuler->setVisible(m_supraAdmin);
    m_simuler->setEnabled(!m_simulation);
    m_voirResultat->setVisible(resultatVisible);
    // The sum is evaluated only when resultatVisible is true, which guarantees that
    // m_derniereSimulation holds a value. With 3 shops and 0 actors to convert the button shows;
    // with 0 and 0 only the result button remains.
    m_appliquer->setVisible(resultatVisible && m_derniereSimulation->boutiques.aConvertir() +
                                                       m_derniereSimulation->reseau.aConvertir() >
                                                   0);
    m_appliquer->setEnabled(!m_application);
    montrer(m_texteErreurSimulation, m_erreurSimulation, m_supraAdmin);
    m_reessayer->setVisible(m_supraAdmin && m_erreurSimulation);
    m_reessayer->setEnabled(!m_simulation);
    montrer(m_texteErreurApplication, m_erreurApplication, m_supraAdmin);
    montrer(m_texteErreur, m_erreur);
    montrer(m_texteInformation, m_information);

    QList<QWidget*> lignes;
    if (m_pays->isEmpty()) {
        QLabel* aucun = message(QStringLiteral("aucunPays"), false, m_corps->contenu());
        aucun->setText(
            QStringLiteral("Aucun pays. Utilisez « Initialiser les pays de départ » ou le bouton +."));
        aucun->setAlignment(Qt::AlignCenter);
        lignes.append(aucun);
    }
    for (const AppPays& pays : std::as_const(*m_pays)) {
        QPushButton* ligne = carteReferentiel(QStringLiteral("lignePays"), QStringLiteral("titrePays"),
                                              pays.code + QStringLiteral(" · ") + pays.nom, sousTitre(pays),
                                              pays.actif, m_corps->contenu());
        ligne->setEnabled(peutModifier());
        // The country is captured by copy, because m_pays is replaced whenever the stream gives a
        // new list.
        connect(ligne, &QPushButton::clicked, this, [this, pays] {
            if (peutModifier())
                lancerDetache(ouvrirDialoguePays(pays), this);
        });
        lignes.append(ligne);
    }
    m_corps->afficherCartes(lignes, m_occupe);
}

// Creates the starting countries. The caller must have checked peutModifier().
QCoro::Task<> PaysScreen::semer()
{
    QPointer<PaysScreen> moi(this);
    // A copy of the shared pointer keeps the repository alive for the whole call, even if the
    // screen goes away.
    const std::shared_ptr<PaysRepository> depot = m_depot;
    const QString uid = *m_uid;
    // Raised before the first wait, so another click finds peutModifier() false.
    m_occupe = true;
    m_erreur.reset();
    m_information.reset();
    afficher();
    try {
        const int crees = co_await depot->initialiserPaysDepart(uid);
        // 0 created is not an error: it gives the message that the starting countries already
        // exist.
        if (moi)
            m_information = crees > 0
                                ? QString::number(crees) + QStringLiteral(" pays créé(s).")
                                : QStringLiteral("Aucun pays à créer : les %1 pays de départ existent déjà.")
                                      .arg(paysDepart().size());
    } catch (...) {
        if (moi)
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Reached after a success and after a failure alike, since the handler does not rethrow; the
    // buttons would otherwise stay disabled.
    m_occupe = false;
    afficher();
}

// Opens the form, empty for a creation, then saves if it was accepted. The currency codes are read
// first because the form needs them to fill its list; if that fails, no dialog opens.
QCoro::Task<> PaysScreen::ouvrirDialoguePays(std::optional<AppPays> pays)
{
    if (m_dialogue)
        co_return;
    QPointer<PaysScreen> moi(this);
    const std::shared_ptr<PaysRepository> depot = m_depot;
    QSet<QString> codesDevises;
    try {
        codesDevises = co_await depot->lireCodesDevises();
    } catch (...) {
        if (moi) {
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
            afficher();
        }
        co_return;
    }
    // Checked again after the wait: two quick clicks can both pass the first test, and the second
    // to get here must not open another dialog.
    if (!moi || m_dialogue)
        co_return;
    QPointer<DialoguePays> dialogue = new DialoguePays(pays, codesDe(m_pays), codesDevises, this);
    retenirDialogue(dialogue);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    // The dialog may have been destroyed during the wait, so it is tested before its fields are
    // read.
    if (!moi || !dialogue)
        co_return;
    const SaisiePays saisie = dialogue->saisie();
    dialogue->deleteLater();
    // The user may have signed out, or another write may have begun, while the form was open. This
    // also guarantees the uid that enregistrer() reads.
    if (resultat == QDialog::Accepted && peutModifier())
        co_await enregistrer(!pays, saisie);
}

// Writes the country, with creation choosing between the two repository calls. m_pays is not
// changed here: the list is updated by the stream.
QCoro::Task<> PaysScreen::enregistrer(bool creation, SaisiePays saisie)
{
    QPointer<PaysScreen> moi(this);
    const std::shared_ptr<PaysRepository> depot = m_depot;
    const QString uid = *m_uid;
    m_occupe = true;
    m_erreur.reset();
    m_information.reset();
    afficher();
    try {
        if (creation) {
            const bool cree = co_await depot->creerPays(uid, saisie);
            // A refused creation comes back as false, not as an exception, so it needs its own
            // message.
            if (!cree && moi)
                m_erreur = QStringLiteral("Ce code existe déjà : aucun pays créé.");
        } else {
            co_await depot->modifierPays(uid, saisie);
        }
    } catch (...) {
        if (moi)
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_occupe = false;
    afficher();
}

// Runs the dry run and shows its report. The guard stops a second run during the first, whichever
// button or dialog asked for it.
QCoro::Task<> PaysScreen::simuler()
{
    if (m_simulation || !m_supraAdmin)
        co_return;
    QPointer<PaysScreen> moi(this);
    const std::shared_ptr<PaysRepository> depot = m_depot;
    m_simulation = true;
    m_erreurSimulation.reset();
    afficher();
    std::optional<SimulationMigrationPays> simulation;
    try {
        simulation = co_await depot->simulerMigration();
    } catch (...) {
        // Only the error is stored: the result of an earlier simulation stays available.
        if (moi)
            m_erreurSimulation =
                QStringLiteral("La simulation a échoué : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Lowered before the report opens, because montrerSimulation() waits until the dialog is
    // closed and the buttons would stay disabled until then.
    m_simulation = false;
    if (simulation)
        m_derniereSimulation = simulation;
    afficher();
    if (simulation)
        co_await montrerSimulation(*simulation);
}

QCoro::Task<> PaysScreen::montrerSimulation(SimulationMigrationPays simulation)
{
    // If another dialog is open the report is skipped, but the result remains reachable through
    // the "voirResultat" button.
    if (m_dialogue)
        co_return;
    QPointer<PaysScreen> moi(this);
    QPointer<QDialog> dialogue = new DialogueSimulationPays(simulation, this);
    retenirDialogue(dialogue);
    co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    dialogue->deleteLater();
}

// Asks for confirmation, applies the migration, then shows its outcome. It needs a simulation
// result and no dialog already open.
QCoro::Task<> PaysScreen::appliquer()
{
    if (!m_derniereSimulation || m_application || m_dialogue)
        co_return;
    QPointer<PaysScreen> moi(this);
    const std::shared_ptr<PaysRepository> depot = m_depot;
    // Copied before the wait, so the figures sent are those the user confirmed: 12 shops and 3
    // actors give appliquerMigration(12, 3), even if m_derniereSimulation changes meanwhile.
    const qint64 boutiques = m_derniereSimulation->boutiques.aConvertir();
    const qint64 acteurs = m_derniereSimulation->reseau.aConvertir();
    QPointer<QDialog> confirmation = new DialogueConfirmationMigration(boutiques, acteurs, this);
    retenirDialogue(confirmation);
    const int reponse = co_await ouvrirEtAttendre(confirmation);
    if (!moi || !confirmation)
        co_return;
    confirmation->deleteLater();
    // m_application is tested again, because the state may have changed while the confirmation was
    // open.
    if (reponse != QDialog::Accepted || m_application)
        co_return;

    m_application = true;
    m_erreurApplication.reset();
    afficher();
    std::optional<ResultatApplicationPays> resultat;
    try {
        resultat = co_await depot->appliquerMigration(boutiques, acteurs);
    } catch (...) {
        if (moi)
            m_erreurApplication = QStringLiteral("L'application a échoué : ") +
                                  texteErreur(std::current_exception()) +
                                  QStringLiteral("\nRelancez la simulation pour voir où en est la base.");
    }
    if (!moi)
        co_return;
    m_application = false;
    // Dropped after a failure too, since the data may have changed: this hides the apply and
    // result buttons until a new simulation succeeds.
    m_derniereSimulation.reset();
    afficher();
    // No result means that the call threw; its message was shown by the redraw above.
    if (!resultat)
        co_return;
    QPointer<QDialog> rapport = new DialogueResultatMigration(*resultat, this);
    retenirDialogue(rapport);
    const int suite = co_await ouvrirEtAttendre(rapport);
    if (!moi || !rapport)
        co_return;
    rapport->deleteLater();
    // finished has already cleared m_dialogue, so the new simulation can open its own report.
    if (suite == DialogueResultatMigration::relancerSimulation)
        co_await simuler();
}
