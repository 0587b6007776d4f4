/*
 * Shows one collaborator's record as a form and writes the edited values back through the
 * repository. The constructor builds the widgets once from the record; a reactive part then
 * decides, from the profile and the access rights, what is visible and whether saving is possible.
 * Saving is a coroutine that reads the widgets, awaits its writes one after the other and ends in
 * either the error line or the success line. The record itself is not modified, so it remains the
 * reference for the old values sent with a save.
 */
#include "app/presentation/screens/boutique/edit_employee_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/roles_predefinis.h"
#include "app/presentation/providers/boutique/acces_gestion_employes.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutique/editeur_roles_permissions.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{
QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    appliquerStyleTexte(l, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    return l;
}

AppTextField* champ(const QString& nom, const QString& libelle, const QString& texte, QWidget* parent)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirTexte(texte);
    return c;
}

// A profile that is absent counts as not being the owner: the self-management zone stays hidden
// and its write is skipped.
bool estProprietaire(const std::optional<AppUserProfile>& profil)
{
    return profil && profil->typeCompte == AppTypeCompte::proprietaire;
}
} // namespace

EditEmployeeScreen::EditEmployeeScreen(Conteneur& conteneur,
                                       std::optional<AppEmploye> employe,
                                       QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_employe(std::move(employe))
{
    setObjectName(QStringLiteral("editEmployeeScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c =
        ecranAvecBarre(this, m_employe ? m_employe->nom : QStringLiteral("Modifier le collaborateur"));
    // Without a record the constructor stops here, before the form exists and before the reactive
    // part is registered. The form pointers then stay null, and nothing that dereferences them or
    // m_employe gets connected.
    if (!m_employe) {
        auto* introuvable = new QLabel(QStringLiteral("Collaborateur introuvable."), c.contenu);
        introuvable->setObjectName(QStringLiteral("introuvable"));
        introuvable->setAlignment(Qt::AlignCenter);
        c.colonne->addWidget(introuvable, 1);
        auto* retour = new PrimaryButton(
            QStringLiteral("Retour"), [this] { this->conteneur().lire(appRouterProvider)->pop(); },
            c.contenu);
        retour->setObjectName(QStringLiteral("boutonRetourListe"));
        c.colonne->addWidget(retour);
        return;
    }
    // The notice and the form are both created now and share the column; the reactive part below
    // shows one and hides the other, so a change of rights loses none of the text typed in the
    // form.
    m_accesRestreint = new QLabel(QStringLiteral("— Accès restreint —"), c.contenu);
    m_accesRestreint->setObjectName(QStringLiteral("accesRestreint"));
    m_accesRestreint->setAlignment(Qt::AlignCenter);
    m_accesRestreint->hide();
    c.colonne->addWidget(m_accesRestreint, 1);
    m_formulaire = new QWidget(c.contenu);
    construireFormulaire(m_formulaire);
    c.colonne->addWidget(m_formulaire);
    c.colonne->addStretch(1);

    // Must be registered after construireFormulaire, because its body dereferences
    // m_zoneAutoGestion and m_action. The two access results are used separately: restreint swaps
    // the form for the notice, while droit governs the button and is kept in m_droit for the check
    // at the start of enregistrer. If both were false, the form would show with its button
    // disabled.
    partie([this](Lecteur& l) {
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        const AccesGestionEmployes acces = accesGestionEmployes(l);
        m_droit = acces.droit;
        m_accesRestreint->setVisible(acces.restreint);
        m_formulaire->setVisible(!acces.restreint);
        m_zoneAutoGestion->setVisible(estProprietaire(profil));
        m_action->bouton()->setEnabled(m_droit);
    });
}

EditEmployeeScreen::~EditEmployeeScreen() = default;

// Creates the fields in display order and fills them from the record. m_employe must hold a value,
// as it is dereferenced without a test; the constructor ensures this by returning early otherwise.
void EditEmployeeScreen::construireFormulaire(QWidget* formulaire)
{
    const AppEmploye& e = *m_employe;
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);

    colonne->addWidget(titre(QStringLiteral("Informations"), formulaire));
    auto* email = new QLabel(e.email, formulaire);
    email->setObjectName(QStringLiteral("emailEmploye"));
    colonne->addWidget(email);
    m_nom = champ(QStringLiteral("champNom"), QStringLiteral("Nom complet"), e.nom, formulaire);
    colonne->addWidget(m_nom);
    // Starts with the stored number, so saving without touching the phone field sends that number
    // back. Once the field emits numeroModifie, the emitted number takes its place; enregistrer
    // reads this member and not the field.
    m_telephoneComplet = e.telephone;
    m_telephone = new AppPhoneField(AppCountry::liste().front(), e.telephone, formulaire);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& numero) { m_telephoneComplet = numero; });
    colonne->addWidget(m_telephone);

    colonne->addWidget(new QLabel(QStringLiteral("Statut"), formulaire));
    m_statut = new QComboBox(formulaire);
    m_statut->setObjectName(QStringLiteral("champStatut"));
    // The first text is what the user reads, the second is the item data that enregistrer sends as
    // the status. A label can be reworded freely, but the data must keep matching the stored
    // values.
    m_statut->addItem(QStringLiteral("Actif"), QStringLiteral("actif"));
    m_statut->addItem(QStringLiteral("Inactif"), QStringLiteral("inactif"));
    m_statut->addItem(QStringLiteral("Suspendu"), QStringLiteral("suspendu"));
    // A stored status outside the three is kept until another one is chosen.
    if (m_statut->findData(e.statut) < 0)
        m_statut->addItem(e.statut, e.statut);
    // The lookup succeeds for an unlisted status too, thanks to the item just added. For example,
    // a stored "archive" is not found at first, is appended at index 3 and is then selected;
    // without that step the index would be -1, nothing would be selected and a save would send an
    // empty status.
    m_statut->setCurrentIndex(m_statut->findData(e.statut));
    colonne->addWidget(m_statut);

    QVBoxLayout* colonneAvancee = sectionRepliable(QStringLiteral("sectionAvancee"),
                                                   QStringLiteral("Options avancées"), formulaire, colonne);
    // The section hands back only its layout; the widget carrying that layout becomes the parent
    // of the two optional fields.
    QWidget* avancees = colonneAvancee->parentWidget();
    m_matricule = champ(QStringLiteral("champMatricule"), QStringLiteral("Matricule"),
                        e.matricule.value_or(QString()), avancees);
    m_adresse = champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"),
                      e.adresse.value_or(QString()), avancees);
    for (AppTextField* c : {m_matricule, m_adresse}) {
        c->definirIndication(QStringLiteral("Optionnel"));
        colonneAvancee->addWidget(c);
    }

    colonne->addWidget(titre(QStringLiteral("Permissions dans cette boutique"), formulaire));
    // The record keeps the roles as a single label. It is turned into a list for the editor here,
    // and enregistrer turns the editor's list back into a label with libelleDesRoles.
    m_roles = new EditeurRolesPermissions(e.permissions, rolesDepuisLibelle(e.roleLabel), formulaire);
    colonne->addWidget(m_roles);

    // The switch and its note sit in a widget of their own so that one setVisible call in the
    // reactive part handles both. The zone starts hidden and appears only once the profile is
    // known to be the owner's.
    m_zoneAutoGestion = new QWidget(formulaire);
    auto* colonneAutoGestion = new QVBoxLayout(m_zoneAutoGestion);
    colonneAutoGestion->setContentsMargins(0, 0, 0, 0);
    m_autoGestion = new QCheckBox(QStringLiteral("Peut gérer son propre compte"), m_zoneAutoGestion);
    m_autoGestion->setObjectName(QStringLiteral("autoGestion"));
    m_autoGestion->setChecked(e.autoriseAutoGestion);
    colonneAutoGestion->addWidget(m_autoGestion);
    auto* note = new QLabel(
        QStringLiteral("Si activé, ce collaborateur peut voir et modifier sa propre fiche (y compris "
                       "ses permissions) depuis la liste des collaborateurs. Réservé au "
                       "propriétaire."),
        m_zoneAutoGestion);
    note->setWordWrap(true);
    colonneAutoGestion->addWidget(note);
    m_zoneAutoGestion->hide();
    colonne->addWidget(m_zoneAutoGestion);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, formulaire);
    colonne->addWidget(m_erreur);
    m_succes = ligneMessage(QStringLiteral("succes"), 0xFF16A34A, formulaire);
    colonne->addWidget(m_succes);
    // A button callback cannot await, so the save is launched as a detached task tied to this
    // screen.
    m_action = new BoutonOuProgression(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(enregistrer(), this); }, formulaire);
    colonne->addWidget(m_action);
}

// Called with true before the first write and with false once the outcome is known. The flag also
// serves as the re-entry guard at the top of enregistrer, so it has to change together with the
// widgets.
void EditEmployeeScreen::definirEnregistrement(bool enCours)
{
    m_enregistrement = enCours;
    for (AppTextField* c : {m_nom, m_matricule, m_adresse})
        c->setEnabled(!enCours);
    m_telephone->setEnabled(!enCours);
    m_statut->setEnabled(!enCours);
    m_autoGestion->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
}

// Makes two to four writes in a fixed order: the details, the permissions, the role label if it
// differs from the record's, and the self-management flag if the user is the owner. The first
// failure skips the writes after it, and nothing here undoes those already made. An owner who
// leaves the roles unchanged causes three writes, another user two.
QCoro::Task<> EditEmployeeScreen::enregistrer()
{
    // Refuses a second save while one is running, and a save without the right even if the button
    // was somehow triggered. These returns, like the one for a missing shop, come before the busy
    // state is set, so there is nothing to restore.
    if (m_enregistrement || !m_droit)
        co_return;
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<EditEmployeeScreen> moi(this);
    definirEnregistrement(true);
    definirMessage(m_erreur, std::nullopt);
    definirMessage(m_succes, std::nullopt);
    // Decided once, before the first await, so a profile change during the writes does not alter
    // which of them are made.
    const bool proprietaire = estProprietaire(profilCourant(c.lire(currentUserProfileProvider)));
    const AppEmploye& origine = *m_employe;
    const QStringList roles = m_roles->roles();
    const std::optional<QString> roleLabel = libelleDesRoles(roles);
    const bool autoGestion = m_autoGestion->isChecked();
    // Holds a failure until the busy state has been lifted, so that success and failure leave
    // through the same path.
    std::exception_ptr echec;
    try {
        const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
        // Caught by the handler below, so a missing user ends up in the error line like a failed
        // write does.
        if (!utilisateur)
            throw std::runtime_error("Aucun utilisateur connecté.");
        // The author's name falls back from the display name to the e-mail, then to a fixed word.
        // With an empty display name and a filled e-mail, the e-mail is used.
        const QString auteurNom = !utilisateur->nomAffiche.isEmpty() ? utilisateur->nomAffiche
                                  : !utilisateur->email.isEmpty()    ? utilisateur->email
                                                                     : QStringLiteral("Utilisateur");
        const std::shared_ptr<EmployeRepository> depot = c.lire(employeRepositoryProvider);
        // Designated initialisers must follow the order in which the struct declares its members,
        // so a new member has to be inserted at its declared place.
        MiseAJourInfosEmploye infos{
            .adresse = saisieOptionnelle(m_adresse->texte()),
            .auteurNom = auteurNom,
            .auteurUid = utilisateur->uid,
            .boutiqueId = *boutique,
            .employeId = origine.id,
            .matricule = saisieOptionnelle(m_matricule->texte()),
            .nom = m_nom->texte().trimmed(),
            .nouveauStatut = m_statut->currentData().toString(),
            .ancienStatut = origine.statut,
            .telephone = m_telephoneComplet.trimmed(),
        };
        QCoro::Task<> ecritureInfos = depot->mettreAJourInfos(std::move(infos));
        co_await std::move(ecritureInfos);
        // The name and the former permissions come from the opened record. If the name was edited
        // in the same save, this write still carries the old one.
        MiseAJourPermissionsEmploye permissions{
            .auteurNom = auteurNom,
            .auteurUid = utilisateur->uid,
            .boutiqueId = *boutique,
            .employeId = origine.id,
            .nomEmploye = origine.nom,
            .nouvellesPermissions = m_roles->permissions(),
            .anciennesPermissions = origine.permissions,
        };
        QCoro::Task<> ecriturePermissions = depot->mettreAJourPermissions(std::move(permissions));
        co_await std::move(ecriturePermissions);
        if (roleLabel != origine.roleLabel) {
            QCoro::Task<> ecritureRole =
                depot->mettreAJourRoleLabel(utilisateur->uid, *boutique, origine.id, roleLabel);
            co_await std::move(ecritureRole);
        }
        if (proprietaire) {
            QCoro::Task<> ecritureAutoGestion =
                depot->definirAutoGestion(utilisateur->uid, autoGestion, *boutique, origine.id);
            co_await std::move(ecritureAutoGestion);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    // The screen may have been closed during the writes, so the pointer is tested before the busy
    // state and the message lines are touched.
    if (!moi)
        co_return;
    definirEnregistrement(false);
    if (echec)
        definirMessage(m_erreur, QStringLiteral("Erreur lors de la sauvegarde : ") + descriptionEchec(echec));
    else
        definirMessage(m_succes, QStringLiteral("Modifications enregistrées."));
}
