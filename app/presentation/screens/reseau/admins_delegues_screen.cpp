#include "app/presentation/screens/reseau/admins_delegues_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

QLabel* texteRouge(const QString& nom, QWidget* parent)
{
    return texteEcran(QString(), nom, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)),
                      parent);
}

} // namespace

AdminsDeleguesScreen::AdminsDeleguesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("adminsDeleguesScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Admins délégués"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatAdmins"), this);
    m_pages->addWidget(m_etat);

    auto* page = new QWidget(this);
    m_corps = new QStackedLayout(page);
    m_corps->addWidget(pageChargement(page));
    const ColonneDefilante defilante = colonneDefilante(page, 24, 10);
    QWidget* contenu = defilante.contenu;
    QVBoxLayout* disposition = defilante.colonne;
    m_bouton = new PrimaryButton(QStringLiteral("Accorder / révoquer"), {}, contenu);
    m_bouton->setObjectName(QStringLiteral("accorderRevoquer"));
    disposition->addWidget(m_bouton, 0, Qt::AlignLeft);
    m_messageErreur = texteRouge(QStringLiteral("erreurAdmins"), contenu);
    m_messageErreur->setMaximumHeight(m_messageErreur->fontMetrics().lineSpacing() * 3 + 2);
    disposition->addWidget(m_messageErreur);
    disposition->addWidget(texteEcran(QStringLiteral("Admins délégués actuels"),
                                      QStringLiteral("titreAdmins"), AppTextStyles::sousTitre(), contenu));
    m_aucun = texteEcran(QStringLiteral("Aucun admin délégué pour le moment."), QStringLiteral("aucunAdmin"),
                         AppTextStyles::texteCourant(), contenu);
    disposition->addWidget(m_aucun);
    m_lignes = new QWidget(contenu);
    m_colonneLignes = new QVBoxLayout(m_lignes);
    m_colonneLignes->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_lignes);
    disposition->addStretch(1);
    m_corps->addWidget(defilante.zone);
    m_pages->addWidget(page);

    partie([this](Lecteur& l) { construire(l); });
    lancerDetache(_charger(), this);
}

void AdminsDeleguesScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    if (profil.aErreur()) {
        m_etat->setText(QStringLiteral("Erreur : ") + texteErreur(profil.exception()));
        m_pages->setCurrentIndex(1);
        return;
    }
    if (profil.enChargement() && !profil.aDonnee()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    m_supraAdmin = p && p->typeCompte == AppTypeCompte::supraAdmin;
    if (!m_supraAdmin) {
        m_etat->setText(QStringLiteral("— Accès restreint au supra-admin —"));
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(2);
    afficher();
}

QCoro::Task<> AdminsDeleguesScreen::_charger()
{
    QPointer<AdminsDeleguesScreen> moi(this);
    m_chargement = true;
    afficher();
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    std::optional<QList<AppAdminDelegue>> admins;
    std::exception_ptr echec;
    try {
        admins = co_await depot->listerAdminsDelegues();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
    else
        m_admins = *admins;
    m_chargement = false;
    afficher();
}

void AdminsDeleguesScreen::afficher()
{
    m_corps->setCurrentIndex(m_chargement ? 0 : 1);
    if (m_occupe)
        m_bouton->definirAction({});
    else
        m_bouton->definirAction([this] { lancerDetache(_accorderOuRevoquer(), this); });
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setToolTip(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    m_aucun->setVisible(m_admins.isEmpty());
    while (QLayoutItem* item = m_colonneLignes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AppAdminDelegue& a : m_admins) {
        const QString nom = QStringLiteral("admin_") + a.uid;
        auto* carte = new QFrame(m_lignes);
        carte->setObjectName(nom);
        carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
        auto* colonne = new QVBoxLayout(carte);
        colonne->setContentsMargins(16, 10, 16, 10);
        colonne->addWidget(texteEcran(a.email.value_or(a.uid), QStringLiteral("emailAdmin"),
                                      AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), carte));
        QLabel* uid = texteEcran(a.uid, QStringLiteral("uidAdmin"), AppTextStyles::texteLeger(), carte);
        QFont mono = uid->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        uid->setFont(mono);
        colonne->addWidget(uid);
        m_colonneLignes->addWidget(carte);
    }
}

QCoro::Task<> AdminsDeleguesScreen::_accorderOuRevoquer()
{
    if (m_occupe)
        co_return;
    QPointer<AdminsDeleguesScreen> moi(this);
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    const auto recherche = [depot](QString email) { return depot->rechercherUtilisateurParEmail(email); };
    QPointer<DialogueAdminDelegue> dialogue(new DialogueAdminDelegue(recherche, this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const std::optional<AppUtilisateurTrouve> trouve = dialogue->compteTrouve();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted || !trouve)
        co_return;
    m_occupe = true;
    afficher();
    std::exception_ptr echec;
    try {
        co_await depot->definirAdminDelegue(trouve->uid, !trouve->adminDelegueActuel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        m_erreur =
            TextesCreditBoutique::messageEchec(echec, QStringLiteral("Erreur lors de la modification."));
    } else {
        co_await _charger();
        if (!moi)
            co_return;
        afficherMessage(this, QStringLiteral("Modification effectuée avec succès."),
                        BarreMessage::Genre::Succes);
    }
    m_occupe = false;
    afficher();
}

DialogueAdminDelegue::DialogueAdminDelegue(Recherche recherche, QWidget* parent)
    : QDialog(parent)
    , m_recherche(std::move(recherche))
{
    setObjectName(QStringLiteral("dialogueAdminDelegue"));
    setWindowTitle(QStringLiteral("Accorder / révoquer admin délégué"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    auto* ligneEmail = new QHBoxLayout;
    m_email = champTexte(QStringLiteral("champEmail"), QStringLiteral("Email"),
                         QStringLiteral("exemple@domaine.com"), {}, this);
    ligneEmail->addWidget(m_email, 1);
    m_rechercher = new QPushButton(QStringLiteral("Rechercher"), this);
    m_rechercher->setObjectName(QStringLiteral("rechercherCompte"));
    ligneEmail->addWidget(m_rechercher, 0, Qt::AlignBottom);
    disposition->addLayout(ligneEmail);
    m_boite = new QFrame(this);
    m_boite->setObjectName(QStringLiteral("boiteCompte"));
    m_boite->setStyleSheet(QStringLiteral("QFrame#boiteCompte { background: #F3F4F6; border-radius: 8px; }"));
    auto* colonneBoite = new QVBoxLayout(m_boite);
    m_compte = texteEcran(QString(), QStringLiteral("compteTrouve"), AppTextStyles::texteCourant(), m_boite);
    m_statut = texteEcran(QString(), QStringLiteral("statutActuel"), AppTextStyles::texteCourant(), m_boite);
    colonneBoite->addWidget(m_compte);
    colonneBoite->addWidget(m_statut);
    disposition->addWidget(m_boite);
    m_texteMessage = texteRouge(QStringLiteral("messageDialogue"), this);
    disposition->addWidget(m_texteMessage);
    QLabel* note =
        texteEcran(QStringLiteral("Le compte ciblé doit se reconnecter pour que le changement prenne effet "
                                  "(les Custom Claims sont chargés à la connexion)."),
                   QStringLiteral("noteReconnexion"), AppTextStyles::texteLeger(), this);
    QFont italique = note->font();
    italique.setItalic(true);
    note->setFont(italique);
    disposition->addWidget(note);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annuler"));
    m_accorder = new QPushButton(QStringLiteral("Accorder"), this);
    m_accorder->setObjectName(QStringLiteral("accorder"));
    m_revoquer = new QPushButton(QStringLiteral("Révoquer"), this);
    m_revoquer->setObjectName(QStringLiteral("revoquer"));
    m_revoquer->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }")
                                  .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    boutons->addWidget(annuler);
    boutons->addWidget(m_accorder);
    boutons->addWidget(m_revoquer);
    disposition->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accorder, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_revoquer, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_rechercher, &QPushButton::clicked, this, [this] { lancerDetache(rechercher(), this); });
    connect(m_email->saisie(), &QLineEdit::returnPressed, this,
            [this] { lancerDetache(rechercher(), this); });
    setMinimumWidth(480);
    afficher();
}

QCoro::Task<> DialogueAdminDelegue::rechercher()
{
    const QString email = m_email->texte().trimmed();
    if (email.isEmpty() || m_recherchant)
        co_return;
    QPointer<DialogueAdminDelegue> moi(this);
    m_recherchant = true;
    m_message.reset();
    afficher();
    std::optional<AppUtilisateurTrouve> trouve;
    std::exception_ptr echec;
    try {
        trouve = co_await m_recherche(email);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        m_message = TextesCreditBoutique::messageEchec(echec, QStringLiteral("Utilisateur introuvable."));
        m_trouve.reset();
    } else {
        m_trouve = trouve;
    }
    m_recherchant = false;
    afficher();
}

void DialogueAdminDelegue::afficher()
{
    m_rechercher->setEnabled(!m_recherchant);
    m_rechercher->setText(m_recherchant ? QStringLiteral("…") : QStringLiteral("Rechercher"));
    m_boite->setVisible(m_trouve.has_value());
    if (m_trouve) {
        m_compte->setText(QStringLiteral("Compte trouvé : ") + m_trouve->email.value_or(QString()));
        m_statut->setText(QStringLiteral("Statut actuel : ") + (m_trouve->adminDelegueActuel
                                                                    ? QStringLiteral("Admin délégué")
                                                                    : QStringLiteral("Compte normal")));
    }
    m_texteMessage->setText(m_message.value_or(QString()));
    m_texteMessage->setVisible(m_message.has_value());
    m_accorder->setVisible(m_trouve && !m_trouve->adminDelegueActuel);
    m_revoquer->setVisible(m_trouve && m_trouve->adminDelegueActuel);
}
