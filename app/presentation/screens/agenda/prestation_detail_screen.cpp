#include "app/presentation/screens/agenda/prestation_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons_app.h"
#include "app/presentation/widgets/elements_carte.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{
QLabel* ligne(const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    return l;
}
} // namespace

PrestationDetailScreen::PrestationDetailScreen(Conteneur& conteneur, QString prestationId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_prestationId(std::move(prestationId))
{
    setObjectName(QStringLiteral("prestationDetailScreen"));
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Détail de la prestation"));
    m_chargement = cadre.chargement;
    cadre.restreint->hide();
    m_corps = cadre.formulaire;
    construire(m_corps, cadre.colonne);
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<UtilisateurCloud> utilisateur =
            l.watch(authStateProvider).valeur().value_or(std::nullopt);
        m_permisGerer =
            permissionStock(l, QStringLiteral("gerer_prestations"), QStringLiteral("services_rdv"))
                .value_or(false);
        m_pret = boutique && utilisateur;
        if (boutique)
            suivre(*boutique);
        afficher();
    });
}

PrestationDetailScreen::~PrestationDetailScreen() = default;

void PrestationDetailScreen::construire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_introuvable =
        texteCentreEcran(QStringLiteral("Prestation introuvable."), QStringLiteral("introuvable"), contenu);
    colonne->addWidget(m_introuvable);
    auto* entete = new QWidget(contenu);
    auto* rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto* titre = new QLabel(QStringLiteral("Prestation"), entete);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    rangee->addWidget(titre);
    m_statut = pastilleCarte(QString(), QStringLiteral("statutPrestation"), 0xFFF2B705, entete);
    rangee->addWidget(m_statut);
    rangee->addStretch(1);
    colonne->addWidget(entete);
    auto* vente = new SecondaryButton(
        QStringLiteral("Voir la vente liée"),
        [this] {
            if (m_prestation)
                conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/") + m_prestation->venteId);
        },
        contenu);
    vente->setObjectName(QStringLiteral("voirVente"));
    colonne->addWidget(vente);
    m_notes = ligne(QStringLiteral("notesPrestation"), contenu);
    colonne->addWidget(m_notes);
    auto* titreDepenses = new QWidget(contenu);
    auto* enteteDepenses = new QHBoxLayout(titreDepenses);
    enteteDepenses->setContentsMargins(0, 0, 0, 0);
    auto* libelle = new QLabel(QStringLiteral("Dépenses associées"), titreDepenses);
    appliquerStyleTexte(libelle, AppTextStyles::sousTitre());
    enteteDepenses->addWidget(libelle, 1);
    m_total = ligne(QStringLiteral("totalDepenses"), titreDepenses);
    m_total->setWordWrap(false);
    enteteDepenses->addWidget(m_total);
    colonne->addWidget(titreDepenses);
    m_listeDepenses = new QWidget(contenu);
    auto* depenses = new QVBoxLayout(m_listeDepenses);
    depenses->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(m_listeDepenses);
    m_associer = new SecondaryButton(QStringLiteral("Associer une dépense"), {}, contenu);
    m_associer->setObjectName(QStringLiteral("associerDepense"));
    colonne->addWidget(m_associer);
    m_analyse = new SecondaryButton(
        QStringLiteral("Voir l'analyse"),
        [this] {
            conteneur()
                .lire(appRouterProvider)
                ->push(QStringLiteral("/prestations/%1/analyse").arg(m_prestationId));
        },
        contenu);
    m_analyse->setObjectName(QStringLiteral("voirAnalyse"));
    colonne->addWidget(m_analyse);
    m_ligneErreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_ligneErreur);
    m_cloturer = new PrimaryButton(
        QStringLiteral("Clôturer la prestation"), [this] { lancerDetache(_confirmerCloture(), this); },
        contenu);
    m_cloturer->setObjectName(QStringLiteral("cloturerPrestation"));
    colonne->addWidget(m_cloturer);
    m_clotureEnCours = indicateurProgression(contenu, QStringLiteral("occupe"));
    colonne->addWidget(m_clotureEnCours, 0, Qt::AlignHCenter);
}

void PrestationDetailScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    QPointer<PrestationDetailScreen> moi(this);
    m_abonnementPrestation = conteneur()
                                 .lire(prestationRepositoryProvider)
                                 ->ecouterPrestationUnique(boutiqueId, m_prestationId)
                                 .ecouter(
                                     [moi](const std::optional<AppPrestation>& prestation) {
                                         if (!moi)
                                             return;
                                         moi->m_prestation = prestation;
                                         moi->afficher();
                                     },
                                     [](std::exception_ptr) {});
    m_abonnementCharges = suivreDepensesLiees(conteneur(), boutiqueId, QStringLiteral("prestation"),
                                              m_prestationId, [moi](const QList<AppCharge>& depenses) {
                                                  if (!moi)
                                                      return;
                                                  moi->m_depenses = depenses;
                                                  moi->afficherDepenses();
                                              });
}

void PrestationDetailScreen::afficher()
{
    m_chargement->setVisible(!m_pret);
    m_corps->setVisible(m_pret);
    const bool trouve = m_prestation.has_value();
    m_introuvable->setVisible(!trouve);
    for (QWidget* w : m_corps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_introuvable)
            w->setVisible(trouve);
    if (!trouve)
        return;
    const AppPrestation& p = *m_prestation;
    m_statut->setText(p.statut);
    const QColor couleur(couleurStatutPrestation(p.statut));
    m_statut->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 46); color: %4; font-weight: 700; "
                                           "border-radius: 6px; padding: 2px 6px; font-size: 11px;")
                                .arg(couleur.red())
                                .arg(couleur.green())
                                .arg(couleur.blue())
                                .arg(couleur.name()));
    const QString notes = p.notes.value_or(QString());
    m_notes->setVisible(!notes.isEmpty());
    m_notes->setText(notes);
    m_associer->setVisible(p.estEnCours() && m_permisGerer);
    m_associer->definirAction(m_occupe ? std::function<void()>()
                                       : [this] { lancerDetache(_ouvrirDialogueAssocierDepense(), this); });
    m_analyse->setVisible(p.estTerminee());
    definirMessage(m_ligneErreur, m_erreur);
    const bool cloturable = p.estEnCours() && m_permisGerer;
    m_cloturer->setVisible(cloturable && !m_occupe);
    m_clotureEnCours->setVisible(cloturable && m_occupe);
    afficherDepenses();
}

void PrestationDetailScreen::afficherDepenses()
{
    afficherDepensesLiees(m_listeDepenses, m_total, m_depenses);
}

void PrestationDetailScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficher();
}
