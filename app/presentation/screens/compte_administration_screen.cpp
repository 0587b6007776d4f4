/*
 * Shows the balance of collected fees and, on demand, the movements behind it, to two
 * administrator account types. The user's profile drives construire, which selects one of three
 * pages: loading, a state text or the content. The balance is followed from the first permitted
 * pass, the movements only while the history button is checked. Both subscriptions are held in
 * members, which are replaced by an empty Abonnement when no longer wanted, and what they deliver
 * goes straight to the label or the list model.
 */
#include "app/presentation/screens/compte_administration_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/app_user_profile.h"
#include "app/data/repositories/admin_monitoring_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/admin_monitoring_repository_provider.h"
#include "app/presentation/screens/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/values/texte_erreur.h"

namespace
{

constexpr QRgb vert = 0xFF16A34A;

} // namespace

CompteAdministrationScreen::CompteAdministrationScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("compteAdministrationScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Compte administration"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    // construire selects pages by number, so this order must hold: 0 loading, 1 state text, 2
    // content.
    m_pages->addWidget(pageChargement(this));
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatCompte"), this);
    m_pages->addWidget(m_etat);

    auto* contenu = new QWidget(this);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(24, 16, 24, 16);
    disposition->setSpacing(10);
    auto* carte = new QFrame(contenu);
    carte->setObjectName(QStringLiteral("carteFrais"));
    // The selector names this frame because QLabel derives from QFrame: a bare QFrame rule would
    // also give the labels inside the background and rounded corners.
    carte->setStyleSheet(QStringLiteral("QFrame#carteFrais { background: white; border-radius: 8px; }"));
    auto* colonneCarte = new QVBoxLayout(carte);
    colonneCarte->setContentsMargins(16, 12, 16, 12);
    colonneCarte->addWidget(texteEcran(QStringLiteral("Solde des frais collectés"), QString(),
                                       AppTextStyles::texteLeger(), carte));
    m_solde = texteEcran(QStringLiteral("0"), QStringLiteral("soldeFrais"), AppTextStyles::titre(), carte);
    colonneCarte->addWidget(m_solde);
    disposition->addWidget(carte);
    m_historique = new QToolButton(contenu);
    m_historique->setObjectName(QStringLiteral("historique"));
    m_historique->setText(QStringLiteral("Voir l'historique complet (frais)"));
    m_historique->setCheckable(true);
    m_historique->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_historique->setArrowType(Qt::RightArrow);
    m_historique->setAutoRaise(true);
    connect(m_historique, &QToolButton::toggled, this, [this](bool ouvert) { basculerHistorique(ouvert); });
    disposition->addWidget(m_historique, 0, Qt::AlignLeft);
    m_aucun = texteCentreEcran(QStringLiteral("Aucun frais collecté pour le moment."),
                               QStringLiteral("aucunFrais"), contenu);
    disposition->addWidget(m_aucun);
    // The first function identifies a movement by its id. The second supplies no data, since the
    // view's row builder below takes the movement itself from the model.
    m_modele = new ModeleListe<AppMouvementAdministration>(
        [](const AppMouvementAdministration& m) { return m.id; },
        [](const AppMouvementAdministration&, int) { return QVariant(); }, this);
    m_liste = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
        return ligne(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeFrais"));
    m_liste->setModel(m_modele);
    disposition->addWidget(m_liste, 1);
    disposition->addStretch(0);
    m_pages->addWidget(contenu);
    // The button is unchecked at this point, so this hides both the list and the notice.
    afficherListe();
    // Registered last, because construire writes to the pages and labels created above.
    partie([this](Lecteur& l) { construire(l); });
}

CompteAdministrationScreen::~CompteAdministrationScreen() = default;

// Can run again as the profile changes, so each branch sets the page itself. The order of the
// tests decides: error, loading without data, refused account, permitted account.
void CompteAdministrationScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    // Tested first, so an error shows even if an earlier profile is still held. The balance
    // subscription is left running.
    if (profil.aErreur()) {
        m_etat->setText(QStringLiteral("Erreur : ") + texteErreur(profil.exception()));
        m_pages->setCurrentIndex(1);
        return;
    }
    // A reload that still holds a profile goes on below, which avoids falling back to the loading
    // page.
    if (profil.enChargement() && !profil.aDonnee()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // No profile at all is refused like an account of another type. Clearing m_suivi along with
    // the subscription lets a later permitted profile subscribe anew.
    if (!p || (p->typeCompte != AppTypeCompte::supraAdmin && p->typeCompte != AppTypeCompte::adminDelegue)) {
        m_abonnementSolde = Abonnement();
        m_suivi = false;
        m_etat->setText(QStringLiteral("— Accès restreint —"));
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(2);
    // Without this test, each further pass with a permitted profile would subscribe to the balance
    // again.
    if (m_suivi)
        return;
    m_suivi = true;
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // An error leaves the label as it is: the last balance received, or the initial "0".
    m_abonnementSolde = depot->ecouterSoldeFrais().ecouter(
        [this](const Nombre& solde) { m_solde->setText(TextesCreditBoutique::entier(solde)); },
        [](std::exception_ptr) {});
}

// Opening subscribes and closing drops both the subscription and the rows, so reopening starts
// from an empty model and a fresh subscription.
void CompteAdministrationScreen::basculerHistorique(bool ouvert)
{
    m_historique->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    if (!ouvert) {
        m_abonnementMouvements = Abonnement();
        m_modele->remplacer({});
    } else {
        const std::shared_ptr<AdminMonitoringRepository> depot =
            conteneur().lire(adminMonitoringRepositoryProvider);
        m_abonnementMouvements = depot->ecouterMouvementsFrais().ecouter(
            [this](const QList<AppMouvementAdministration>& mouvements) {
                m_modele->remplacer(mouvements);
                // Needed after each replacement, because the choice between list and notice
                // depends on the number of rows.
                afficherListe();
            },
            [](std::exception_ptr) {});
    }
    // On opening, the model may still be empty here; the notice then shows until the first
    // movements arrive.
    afficherListe();
}

// At most one of the two is visible: neither when closed, the notice when open with 0 rows, the
// list when open with at least one.
void CompteAdministrationScreen::afficherListe()
{
    const bool ouvert = m_historique->isChecked();
    const bool vide = m_modele->rowCount() == 0;
    m_aucun->setVisible(ouvert && vide);
    m_liste->setVisible(ouvert && !vide);
}

QString CompteAdministrationScreen::libelleType(const QString& type)
{
    if (type == QLatin1String("frais_transfert_wallet"))
        return QStringLiteral("Frais de transfert");
    if (type == QLatin1String("frais_retrait_wallet"))
        return QStringLiteral("Frais de retrait");
    // An unknown type is shown by its raw code, so its movement still has a heading.
    return type;
}

QWidget* CompteAdministrationScreen::ligne(const AppMouvementAdministration& m, QWidget* parent)
{
    // The id makes the name distinct for each movement, and the style rule below uses it to reach
    // this card alone: the id "a1" gives QFrame#frais_a1.
    const QString nom = QStringLiteral("frais_") + m.id;
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 10, 16, 10);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(libelleType(m.type), QStringLiteral("typeFrais"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), carte));
    QString detail = QStringLiteral("Acteur : ") + m.acteurSourceId;
    // The separator is added with the date, so a movement without one ends after the actor.
    if (m.date)
        detail += QStringLiteral(" — ") + TextesCreditBoutique::date(*m.date);
    textes->addWidget(texteEcran(detail, QStringLiteral("detailFrais"), AppTextStyles::texteLeger(), carte));
    // The texts take all the stretch, which keeps the amount at the far end of the row.
    rangee->addLayout(textes, 1);
    rangee->addWidget(texteEcran(
        QStringLiteral("+") + TextesCreditBoutique::entier(m.montantEnc), QStringLiteral("montantFrais"),
        AppTextStyles::texteCourant().avecGraisse(QFont::Bold).avecCouleur(QColor(vert)), carte));
    return carte;
}
