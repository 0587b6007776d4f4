#include "app/presentation/screens/stock/production_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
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

ProductionDetailScreen::ProductionDetailScreen(Conteneur& conteneur, QString productionId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_productionId(std::move(productionId))
{
    setObjectName(QStringLiteral("productionDetailScreen"));
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Détail de la production"));
    m_chargement = cadre.chargement;
    cadre.restreint->hide();
    m_corps = cadre.formulaire;
    construire(m_corps, cadre.colonne);
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<UtilisateurCloud> utilisateur =
            l.watch(authStateProvider).valeur().value_or(std::nullopt);
        m_permisGerer = permissionStock(l, QStringLiteral("gerer_productions")).value_or(false);
        m_permisPrix = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
        m_pret = boutique && utilisateur;
        if (boutique)
            suivre(*boutique);
        afficher();
    });
}

ProductionDetailScreen::~ProductionDetailScreen() = default;

void ProductionDetailScreen::construire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_introuvable =
        texteCentreEcran(QStringLiteral("Production introuvable."), QStringLiteral("introuvable"), contenu);
    colonne->addWidget(m_introuvable);
    m_reference = ligne(QStringLiteral("referenceProduction"), contenu);
    appliquerStyleTexte(m_reference, AppTextStyles::titre());
    colonne->addWidget(m_reference);
    m_article = ligne(QStringLiteral("articleProduction"), contenu);
    colonne->addWidget(m_article);
    m_statut = pastilleCarte(QString(), QStringLiteral("statutProduction"), 0xFFF2B705, contenu);
    colonne->addWidget(m_statut, 0, Qt::AlignLeft);
    m_quantitePrevue = ligne(QStringLiteral("quantitePrevue"), contenu);
    colonne->addWidget(m_quantitePrevue);
    m_quantiteProduite = ligne(QStringLiteral("quantiteProduite"), contenu);
    colonne->addWidget(m_quantiteProduite);
    m_prixRevient = ligne(QStringLiteral("prixRevientCalcule"), contenu);
    appliquerStyleTexte(m_prixRevient, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(m_prixRevient);
    m_notes = ligne(QStringLiteral("notesProduction"), contenu);
    colonne->addWidget(m_notes);
    auto* entete = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Dépenses associées"), contenu);
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    entete->addWidget(titre, 1);
    m_total = ligne(QStringLiteral("totalDepenses"), contenu);
    m_total->setWordWrap(false);
    entete->addWidget(m_total);
    colonne->addLayout(entete);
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
                ->push(QStringLiteral("/productions/%1/analyse").arg(m_productionId));
        },
        contenu);
    m_analyse->setObjectName(QStringLiteral("voirAnalyse"));
    colonne->addWidget(m_analyse);
    m_ligneErreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_ligneErreur);
    m_cloturer = new PrimaryButton(QStringLiteral("Clôturer la production"), {}, contenu);
    m_cloturer->setObjectName(QStringLiteral("cloturerProduction"));
    colonne->addWidget(m_cloturer);
    m_clotureEnCours = indicateurProgression(contenu, QStringLiteral("occupe"));
    colonne->addWidget(m_clotureEnCours, 0, Qt::AlignHCenter);
}

void ProductionDetailScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    QPointer<ProductionDetailScreen> moi(this);
    m_abonnementProduction =
        conteneur()
            .lire(productionRepositoryProvider)
            ->ecouterProductionUnique(boutiqueId, m_productionId)
            .ecouter([moi, boutiqueId](const std::optional<AppProduction>& production) {
                if (!moi)
                    return;
                moi->m_production = production;
                if (production && !moi->m_nomsArticles.contains(production->articleId))
                    lancerDetache(moi->resoudreNomArticle(boutiqueId, production->articleId), moi.data());
                moi->afficher();
            });
    m_abonnementCharges = suivreDepensesLiees(conteneur(), boutiqueId, QStringLiteral("production"),
                                              m_productionId, [moi](const QList<AppCharge>& depenses) {
                                                  if (!moi)
                                                      return;
                                                  moi->m_depenses = depenses;
                                                  moi->afficherDepenses();
                                              });
    lancerDetache(chargerEmplacements(boutiqueId), this);
}

QCoro::Task<> ProductionDetailScreen::chargerEmplacements(QString boutiqueId)
{
    QPointer<ProductionDetailScreen> moi(this);
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    QCoro::Task<QList<AppEmplacement>> lecture = depot->ecouterEmplacements(boutiqueId).premier();
    const QList<AppEmplacement> emplacements = co_await std::move(lecture);
    if (!moi)
        co_return;
    for (const AppEmplacement& e : emplacements)
        if (e.statut == QLatin1String("actif"))
            m_emplacements.append(e);
}

QCoro::Task<> ProductionDetailScreen::resoudreNomArticle(QString boutiqueId, QString articleId)
{
    QPointer<ProductionDetailScreen> moi(this);
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<QList<ArticlesTableData>> lecture = depot->ecouterArticlesAdaptatif(boutiqueId).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lecture);
    if (!moi)
        co_return;
    QString nom = articleId;
    for (const ArticlesTableData& a : articles)
        if (a.id == articleId)
            nom = a.nom;
    m_nomsArticles.insert(articleId, nom);
    afficher();
}

void ProductionDetailScreen::afficher()
{
    m_chargement->setVisible(!m_pret);
    m_corps->setVisible(m_pret);
    const bool trouve = m_production.has_value();
    m_introuvable->setVisible(!trouve);
    for (QWidget* w : m_corps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_introuvable)
            w->setVisible(trouve);
    if (!trouve)
        return;
    const AppProduction& p = *m_production;
    m_reference->setText(p.reference);
    m_article->setText(QStringLiteral("Article : ") +
                       m_nomsArticles.value(p.articleId, QStringLiteral("Chargement...")));
    m_statut->setText(p.statut);
    const QColor couleur(p.estTerminee() ? 0xFF16A34A : 0xFFF2B705);
    m_statut->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 46); color: %4; font-weight: 700; "
                                           "border-radius: 6px; padding: 2px 6px; font-size: 11px;")
                                .arg(couleur.red())
                                .arg(couleur.green())
                                .arg(couleur.blue())
                                .arg(couleur.name()));
    m_quantitePrevue->setVisible(p.quantitePrevue.has_value());
    m_quantitePrevue->setText(
        p.quantitePrevue ? QStringLiteral("Quantité prévue : ") + p.quantitePrevue->texte() : QString());
    m_quantiteProduite->setVisible(p.quantiteProduite.has_value());
    m_quantiteProduite->setText(p.quantiteProduite
                                    ? QStringLiteral("Quantité produite : ") + p.quantiteProduite->texte()
                                    : QString());
    m_prixRevient->setVisible(p.prixRevientCalculeEnc.has_value() && m_permisPrix);
    m_prixRevient->setText(p.prixRevientCalculeEnc
                               ? QStringLiteral("Prix de revient calculé : ") +
                                     QString::number(p.prixRevientCalculeEnc->versReel(), 'f', 2)
                               : QString());
    m_notes->setVisible(p.notes.has_value());
    m_notes->setText(p.notes.value_or(QString()));
    const bool gerable = p.estEnCours() && m_permisGerer;
    m_associer->setVisible(gerable);
    m_associer->definirAction(m_occupe ? std::function<void()>()
                                       : [this] { lancerDetache(_ouvrirDialogueAssocierDepense(), this); });
    m_analyse->setVisible(p.estTerminee());
    definirMessage(m_ligneErreur, m_erreur);
    m_cloturer->setVisible(gerable && !m_occupe);
    m_cloturer->definirAction([this] { lancerDetache(_ouvrirDialogueCloture(), this); });
    m_clotureEnCours->setVisible(gerable && m_occupe);
    afficherDepenses();
}

void ProductionDetailScreen::afficherDepenses()
{
    afficherDepensesLiees(m_listeDepenses, m_total, m_depenses);
}

void ProductionDetailScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficher();
}
