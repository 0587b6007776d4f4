/*
 * Builds the form that adds a collaborator to some of the owner's shops and submits it to the
 * invitation repository. The constructor creates four alternative bodies (restricted notice,
 * loading, read failure, form) and afficherEtat() shows one of them from three flags. One flag
 * follows the access rights, the other two are set by chargerBoutiques(), whose shop boxes feed
 * the list of ticked ids that creer() later sends. Both coroutines hold a QPointer to the screen
 * and test it after each wait, because the screen can be destroyed while they are suspended.
 */
#include "app/presentation/screens/boutique/create_employee_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"
#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/domain/roles/roles_predefinis.h"
#include "app/presentation/providers/boutique/acces_gestion_employes.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/boutique/invitation_collaborateur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutique/dialogue_avis.h"
#include "app/presentation/widgets/boutique/editeur_roles_permissions.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Shown twice: as a note in the form and as the text of the success dialog. It names both outcomes
// because creer() gets no result telling whether an account was created or an invitation sent.
const QString avisCreation =
    QStringLiteral("Si cette adresse correspond déjà à un compte TALVO, une invitation lui est envoyée ; "
                   "sinon le compte est créé avec le mot de passe saisi.");

QLabel* titre(const QString& texte, QWidget* parent)
{
    return texteEcran(texte, QString(), AppTextStyles::texteCourant().avecGraisse(QFont::Bold), parent);
}

QLabel* note(const QString& texte, QWidget* parent)
{
    return texteEcran(texte, QString(), AppTextStyles::texteCourant(), parent);
}

AppTextField* champ(const QString& nom, const QString& libelle, const QString& indication, QWidget* parent)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirIndication(indication);
    return c;
}
} // namespace

CreateEmployeeScreen::CreateEmployeeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createEmployeeScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Nouvel employé"));
    // The title label is fetched by object name from the bar that ecranAvecBarre() builds, so this
    // must come after it; afficherEtat() uses the pointer without a null test.
    m_titre = findChild<QLabel*>(QStringLiteral("titreBarre"));

    m_accesRestreint =
        texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), c.contenu);
    m_accesRestreint->hide();
    c.colonne->addWidget(m_accesRestreint, 1);
    m_chargement = pageChargement(c.contenu);
    c.colonne->addWidget(m_chargement, 1);

    m_echecLecture = new QWidget(c.contenu);
    auto* colonneEchec = new QVBoxLayout(m_echecLecture);
    m_texteEchecLecture =
        texteErreurCentreEcran(QString(), QStringLiteral("erreurBoutiques"), m_echecLecture);
    colonneEchec->addWidget(m_texteEchecLecture);
    auto* reessayer = new SecondaryButton(
        QStringLiteral("Réessayer"), [this] { lancerDetache(chargerBoutiques(), this); }, m_echecLecture);
    reessayer->setObjectName(QStringLiteral("reessayerBoutiques"));
    colonneEchec->addWidget(reessayer, 0, Qt::AlignCenter);
    m_echecLecture->hide();
    c.colonne->addWidget(m_echecLecture, 1);

    m_formulaire = new QWidget(c.contenu);
    construireFormulaire(m_formulaire);
    m_formulaire->hide();
    c.colonne->addWidget(m_formulaire);
    // Of the four bodies only the form is added without a stretch factor, so this trailing stretch
    // takes the spare height and keeps the form at the top.
    c.colonne->addStretch(1);

    // Registered once the widgets exist, since the callback reaches afficherEtat(), which touches
    // the title and the four bodies. A change of rights swaps the visible body without reloading
    // the shops or clearing the form.
    partie([this](Lecteur& l) {
        m_restreint = accesGestionEmployes(l).restreint;
        afficherEtat();
    });
    lancerDetache(chargerBoutiques(), this);
}

CreateEmployeeScreen::~CreateEmployeeScreen() = default;

// Keeps exactly one body visible, the restriction winning over the load state. For example,
// unrestricted with m_chargementFini and m_echecBoutiques both true shows the failure block; a
// retry sets m_chargementFini back to false, so the loading page replaces it even though
// m_echecBoutiques still holds the old result.
void CreateEmployeeScreen::afficherEtat()
{
    m_titre->setText(m_restreint ? QStringLiteral("Nouveau collaborateur")
                                 : QStringLiteral("Nouvel employé"));
    m_accesRestreint->setVisible(m_restreint);
    m_chargement->setVisible(!m_restreint && !m_chargementFini);
    m_echecLecture->setVisible(!m_restreint && m_chargementFini && m_echecBoutiques);
    m_formulaire->setVisible(!m_restreint && m_chargementFini && !m_echecBoutiques);
}

void CreateEmployeeScreen::construireFormulaire(QWidget* formulaire)
{
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);

    colonne->addWidget(titre(QStringLiteral("Informations"), formulaire));
    m_nom = champ(QStringLiteral("champNom"), QStringLiteral("Nom complet"),
                  QStringLiteral("Nom du collaborateur"), formulaire);
    m_email = champ(QStringLiteral("champEmail"), QStringLiteral("Email"),
                    QStringLiteral("prenom.nom@exemple.com"), formulaire);
    m_motDePasse = champ(QStringLiteral("champMotDePasse"), QStringLiteral("Mot de passe initial"),
                         QStringLiteral("6 caractères minimum"), formulaire);
    m_motDePasse->definirSaisieMasquee(true);
    for (AppTextField* c : {m_nom, m_email, m_motDePasse})
        colonne->addWidget(c);
    colonne->addWidget(
        note(QStringLiteral("À communiquer au collaborateur en dehors de l'application. Il pourra "
                            "le modifier depuis \"Mon profil\" une fois connecté."),
             formulaire));
    colonne->addWidget(note(avisCreation, formulaire));
    colonne->addWidget(
        note(QStringLiteral("Aucun e-mail n'est envoyé automatiquement : prévenez la personne, "
                            "l'invitation apparaîtra à sa prochaine ouverture de l'application."),
             formulaire));
    m_telephone = new AppPhoneField(AppCountry::liste().front(), QString(), formulaire);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    // m_telephoneSaisi holds the last number the field signalled and starts empty, so an untouched
    // field is submitted as an empty string.
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_telephoneSaisi = numero; });
    colonne->addWidget(m_telephone);

    QVBoxLayout* colonneAvancee = sectionRepliable(QStringLiteral("sectionAvancee"),
                                                   QStringLiteral("Options avancées"), formulaire, colonne);
    QWidget* avancees = colonneAvancee->parentWidget();
    m_matricule = champ(QStringLiteral("champMatricule"), QStringLiteral("Matricule"),
                        QStringLiteral("Optionnel"), avancees);
    m_adresse = champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"), QStringLiteral("Optionnel"),
                      avancees);
    colonneAvancee->addWidget(m_matricule);
    colonneAvancee->addWidget(m_adresse);

    colonne->addWidget(titre(QStringLiteral("Affectation aux boutiques"), formulaire));
    m_colonneBoutiques = new QVBoxLayout;
    m_colonneBoutiques->setSpacing(4);
    colonne->addLayout(m_colonneBoutiques);

    m_sectionRoles = new QWidget(formulaire);
    m_sectionRoles->setObjectName(QStringLiteral("sectionRoles"));
    auto* colonneRoles = new QVBoxLayout(m_sectionRoles);
    colonneRoles->setContentsMargins(0, 0, 0, 0);
    // One editor serves all the ticked shops: creer() reads its permissions and roles once and
    // sends them with the whole list of ids.
    m_roles = new EditeurRolesPermissions(permissionsVides(), {}, m_sectionRoles);
    m_roles->insererAvantPanneau(titre(QStringLiteral("Permissions"), m_roles));
    m_roles->insererAvantPanneau(
        note(QStringLiteral("Appliquées à toutes les boutiques sélectionnées ci-dessus."), m_roles));
    colonneRoles->addWidget(m_roles);
    m_sectionRoles->hide();
    colonne->addWidget(m_sectionRoles);

    m_consentement =
        new QCheckBox(QStringLiteral("J'informe ce collaborateur du traitement de ses données personnelles "
                                     "conformément à notre politique de confidentialité"),
                      formulaire);
    m_consentement->setObjectName(QStringLiteral("consentement"));
    colonne->addWidget(m_consentement);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, formulaire);
    colonne->addWidget(m_erreur);
    m_action = new BoutonOuProgression(
        QStringLiteral("Créer le collaborateur"), [this] { lancerDetache(creer(), this); }, formulaire);
    // QCheckBox::toggled fires only on a change, so the initial unticked state needs its own call
    // to disable the button.
    m_action->bouton()->setEnabled(false);
    connect(m_consentement, &QCheckBox::toggled, this,
            [this](bool coche) { m_action->bouton()->setEnabled(coche); });
    colonne->addWidget(m_action);
}

// Reads the owner's shops and fills the form with them; run at construction and again by the retry
// button. A missing session is thrown as an Erreur inside the try, so it takes the same path as a
// failed read: boutiques stays empty, which is what marks the failure, and the text goes to the
// failure block. An owner with no shop yields an empty list, not an empty optional, and counts as
// success.
QCoro::Task<> CreateEmployeeScreen::chargerBoutiques()
{
    QPointer<CreateEmployeeScreen> moi(this);
    m_chargementFini = false;
    afficherEtat();
    Conteneur& c = conteneur();
    std::optional<QList<AppBoutiqueResume>> boutiques;
    QString echec;
    try {
        const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
        if (!utilisateur)
            throw Erreur(QStringLiteral("Session expirée : reconnectez-vous."));
        const std::shared_ptr<BoutiqueRepository> depot = c.lire(boutiqueRepositoryProvider);
        QCoro::Task<QList<AppBoutiqueResume>> lecture =
            depot->listerBoutiquesDuProprietaire(utilisateur->uid);
        boutiques = co_await std::move(lecture);
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // The screen may have been closed during the read; no member may be touched before this test.
    if (!moi)
        co_return;
    m_chargementFini = true;
    m_echecBoutiques = !boutiques;
    if (boutiques)
        afficherBoutiques(*boutiques);
    else
        m_texteEchecLecture->setText(QStringLiteral("Erreur : ") + echec);
    afficherEtat();
}

// Appends rows without clearing earlier ones, so it must succeed only once per screen.
// chargerBoutiques() keeps to that: it calls this only on success, after which the retry button is
// hidden. With an empty list no box exists, no id can be ticked, and creer() cannot get past its
// shop check.
void CreateEmployeeScreen::afficherBoutiques(const QList<AppBoutiqueResume>& boutiques)
{
    QWidget* parent = m_formulaire;
    if (boutiques.isEmpty()) {
        m_colonneBoutiques->addWidget(texteEcran(QStringLiteral("Aucune boutique trouvée."),
                                                 QStringLiteral("aucuneBoutique"),
                                                 AppTextStyles::texteCourant(), parent));
        return;
    }
    for (const AppBoutiqueResume& b : boutiques) {
        auto* caseBoutique = new QCheckBox(b.nom, parent);
        caseBoutique->setObjectName(QStringLiteral("boutique_") + b.id);
        // The id is captured by copy because b belongs to a list held by the loading coroutine and
        // is gone by the time the box is clicked.
        connect(caseBoutique, &QCheckBox::toggled, this,
                [this, id = b.id](bool cochee) { basculerBoutique(id, cochee); });
        m_colonneBoutiques->addWidget(caseBoutique);
        m_casesBoutiques.append(caseBoutique);
    }
}

// Removing before appending keeps each id once and moves a re-ticked shop to the end: tick A, tick
// B, untick A, tick A gives B, A. Hiding the roles section does not reset the editor, so its
// choices come back with the next tick.
void CreateEmployeeScreen::basculerBoutique(const QString& id, bool cochee)
{
    m_boutiquesCochees.removeAll(id);
    if (cochee)
        m_boutiquesCochees.append(id);
    m_sectionRoles->setVisible(!m_boutiquesCochees.isEmpty());
}

void CreateEmployeeScreen::definirEnregistrement(bool enCours)
{
    m_enregistrement = enCours;
    for (AppTextField* c : {m_nom, m_email, m_motDePasse, m_matricule, m_adresse})
        c->setEnabled(!enCours);
    m_telephone->setEnabled(!enCours);
    for (QCheckBox* c : std::as_const(m_casesBoutiques))
        c->setEnabled(!enCours);
    m_consentement->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
}

// Checks the input, sends one request, then shows the notice and leaves the screen. The first
// failed check is the only one reported, and nothing is locked or sent before all have passed. The
// fields are read before the first suspension, so the request holds the values present at the
// click.
QCoro::Task<> CreateEmployeeScreen::creer()
{
    if (m_enregistrement || !m_consentement->isChecked())
        co_return;
    const QString nom = m_nom->texte().trimmed();
    const QString email = m_email->texte().trimmed();
    // The password is trimmed before the length test and sent trimmed: five letters typed with a
    // space on each side make seven characters, but count as five here and are refused.
    const QString motDePasse = m_motDePasse->texte().trimmed();
    std::optional<QString> refus;
    if (nom.isEmpty() || email.isEmpty())
        refus = QStringLiteral("Le nom et l'email sont obligatoires.");
    else if (motDePasse.size() < 6)
        refus = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères.");
    else if (m_boutiquesCochees.isEmpty())
        refus = QStringLiteral("Sélectionnez au moins une boutique.");
    if (refus) {
        definirMessage(m_erreur, refus);
        co_return;
    }
    QPointer<CreateEmployeeScreen> moi(this);
    definirEnregistrement(true);
    definirMessage(m_erreur, std::nullopt);
    // rgpdEmployeInforme can be a constant because the method has already returned when the
    // consent box is unticked.
    NouveauCollaborateur collaborateur{
        .nom = nom,
        .email = email,
        .telephone = m_telephoneSaisi.trimmed(),
        .motDePasse = motDePasse,
        .boutiquesIds = m_boutiquesCochees,
        .permissions = m_roles->permissions(),
        .matricule = saisieOptionnelle(m_matricule->texte()),
        .adresse = saisieOptionnelle(m_adresse->texte()),
        .rgpdEmployeInforme = true,
        .roleLabel = libelleDesRoles(m_roles->roles()),
    };
    std::optional<QString> echec;
    try {
        const std::shared_ptr<InvitationCollaborateurRepository> depot =
            conteneur().lire(invitationCollaborateurRepositoryProvider);
        QCoro::Task<> appel = depot->ajouterCollaborateurOuInviter(std::move(collaborateur));
        co_await std::move(appel);
    } catch (...) {
        echec = InvitationException::messageDe(std::current_exception());
    }
    if (!moi)
        co_return;
    if (echec) {
        definirEnregistrement(false);
        definirMessage(m_erreur, echec);
        co_return;
    }
    OptionsAvis avis{.nom = QStringLiteral("dialogueCollaborateurAjoute"),
                     .titre = QString(),
                     .texte = avisCreation,
                     .boutons = {{QStringLiteral("boutonOk"), QStringLiteral("OK")}}};
    QCoro::Task<QString> dialogue = afficherAvis(this, std::move(avis));
    // The inputs stay locked until the notice is closed, so the same form cannot be submitted
    // again behind it. The screen may disappear while the dialog is open, hence the second test of
    // moi.
    co_await std::move(dialogue);
    if (!moi)
        co_return;
    definirEnregistrement(false);
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    if (routeur->peutRevenir())
        routeur->pop();
}
