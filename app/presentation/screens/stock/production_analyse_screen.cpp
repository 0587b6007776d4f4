#include "app/presentation/screens/stock/production_analyse_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/core/utils/texte_sans_decimales.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boite_teintee.h"
#include "app/presentation/widgets/colonne_defilante.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"

namespace
{
constexpr QRgb vert = 0xFF16A34A;
constexpr QRgb or_ = 0xFFF2B705;

QString deuxDecimales(double x)
{
    return QString::number(x, 'f', 2);
}

QLabel* texte(const QString& contenu, const QString& nom, QWidget* parent, std::optional<QRgb> couleur = {})
{
    auto* l = new QLabel(contenu, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    if (couleur)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(*couleur)));
    return l;
}

QLabel* titre(const QString& contenu, QWidget* parent)
{
    auto* l = new QLabel(contenu, parent);
    appliquerStyleTexte(l, AppTextStyles::sousTitre());
    return l;
}

// The PRP of a cached article's purchase settings, 0 when absent or unreadable.
double prpDe(const std::optional<QString>& configAchat)
{
    if (!configAchat)
        return 0;
    try {
        const Valeur achat = depuisJsonTexte(configAchat->toUtf8());
        const Valeur& prp = achat.estCarte() ? achat.carte().valeur(QStringLiteral("prp_enc")) : Valeur();
        return prp.estNombre() ? prp.versReel() : 0;
    } catch (const Erreur&) {
        return 0;
    }
}
} // namespace

QString ProductionAnalyseScreen::libelleModePaiement(const QString& mode)
{
    if (mode == QLatin1String("liquide_caisse"))
        return QStringLiteral("Liquide de caisse");
    if (mode == QLatin1String("virement_bancaire"))
        return QStringLiteral("Virement bancaire");
    if (mode == QLatin1String("administration"))
        return QStringLiteral("Administration");
    return mode;
}

ProductionAnalyseScreen::ProductionAnalyseScreen(Conteneur& conteneur, QString productionId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_productionId(std::move(productionId))
{
    setObjectName(QStringLiteral("productionAnalyseScreen"));
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Analyse de production"));
    m_zone = c.colonne;
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        m_permisPrix = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
        if (boutique && !m_boutiqueSuivie) {
            m_boutiqueSuivie = boutique;
            lancerDetache(charger(*boutique), this);
        }
        afficher();
    });
}

ProductionAnalyseScreen::~ProductionAnalyseScreen() = default;

QCoro::Task<> ProductionAnalyseScreen::charger(QString boutiqueId)
{
    QPointer<ProductionAnalyseScreen> moi(this);
    const std::shared_ptr<ProductionRepository> productions = conteneur().lire(productionRepositoryProvider);
    const std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<std::optional<AppProduction>> lecture =
        productions->ecouterProductionUnique(boutiqueId, m_productionId).premier();
    const std::optional<AppProduction> production = co_await std::move(lecture);
    if (!moi)
        co_return;
    if (production) {
        QCoro::Task<QList<ArticlesTableData>> lectureArticles =
            articles->ecouterArticlesAdaptatif(boutiqueId).premier();
        const QList<ArticlesTableData> lignes = co_await std::move(lectureArticles);
        if (!moi)
            co_return;
        for (const ArticlesTableData& a : lignes)
            if (a.id == production->articleId) {
                m_nomArticle = a.nom;
                m_prp = prpDe(a.configAchatJson);
                m_prixVente = a.prixVenteHt;
            }
    }
    m_chargement = false;
    suivre(boutiqueId);
    afficher();
}

void ProductionAnalyseScreen::suivre(const QString& boutiqueId)
{
    QPointer<ProductionAnalyseScreen> moi(this);
    m_abonnementProduction = conteneur()
                                 .lire(productionRepositoryProvider)
                                 ->ecouterProductionUnique(boutiqueId, m_productionId)
                                 .ecouter([moi](const std::optional<AppProduction>& production) {
                                     if (!moi)
                                         return;
                                     moi->m_production = production;
                                     moi->afficher();
                                 });
    m_abonnementCharges = suivreDepensesLiees(conteneur(), boutiqueId, QStringLiteral("production"),
                                              m_productionId, [moi](const QList<AppCharge>& depenses) {
                                                  if (!moi)
                                                      return;
                                                  moi->m_depenses = depenses;
                                                  moi->afficher();
                                              });
}

void ProductionAnalyseScreen::afficher()
{
    QWidget* parent = m_zone->parentWidget();
    QWidget* corps = nullptr;
    if (!m_boutiqueSuivie || m_chargement)
        corps = pageChargement(parent);
    else if (!m_production)
        corps = texteCentreEcran(QStringLiteral("Production introuvable."), QStringLiteral("introuvable"),
                                 parent);
    else if (!m_production->estTerminee())
        corps =
            texteCentreEcran(QStringLiteral("Cette production n'est pas encore clôturée — l'analyse n'est "
                                            "disponible qu'une fois la production terminée."),
                             QStringLiteral("nonCloturee"), parent);
    else
        corps = corpsAnalyse(*m_production);
    if (m_corps) {
        m_corps->setObjectName(QString());
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zone->insertWidget(0, corps);
}

QWidget* ProductionAnalyseScreen::corpsAnalyse(const AppProduction& p)
{
    auto* corps = new QWidget(m_zone->parentWidget());
    corps->setObjectName(QStringLiteral("analyse"));
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);

    colonne->addWidget(titre(QStringLiteral("Résumé"), corps));
    QFrame* resume = boiteTeintee(QStringLiteral("resume"), CouleursApp::primaire, 12, corps);
    auto* lignesResume = new QVBoxLayout(resume);
    lignesResume->addWidget(texte(p.reference, QStringLiteral("referenceProduction"), resume));
    lignesResume->addWidget(
        texte(QStringLiteral("Article : ") + m_nomArticle, QStringLiteral("articleProduction"), resume));
    lignesResume->addWidget(texte(QStringLiteral("Quantité produite : ") +
                                      (p.quantiteProduite ? p.quantiteProduite->texte() : QString()),
                                  QStringLiteral("quantiteProduite"), resume));
    if (p.dateFin)
        lignesResume->addWidget(texte(QStringLiteral("Clôturée le ") + dateSansZeros(p.dateFin->date()),
                                      QStringLiteral("dateCloture"), resume));
    colonne->addWidget(resume);

    colonne->addWidget(titre(QStringLiteral("Dépenses ayant servi au calcul"), corps));
    if (m_depenses.isEmpty())
        colonne->addWidget(texte(QStringLiteral("Aucune dépense trouvée pour cette production."),
                                 QStringLiteral("aucuneDepense"), corps));
    for (const AppCharge& c : m_depenses) {
        auto* rangee = new QWidget(corps);
        rangee->setObjectName(QStringLiteral("ligneDepense"));
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        auto* textes = new QVBoxLayout;
        textes->addWidget(texte(c.libelle, QStringLiteral("libelleDepense"), rangee));
        textes->addWidget(texte(libelleModePaiement(c.modePaiement), QStringLiteral("modeDepense"), rangee));
        disposition->addLayout(textes, 1);
        disposition->addWidget(
            texte(texteSansDecimales(c.montantEnc.versReel()), QStringLiteral("montantDepense"), rangee));
        colonne->addWidget(rangee);
    }
    if (!m_depenses.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("Total dépenses : ") + texteSansDecimales(p.totalDepensesEnc.versReel()),
                  QStringLiteral("totalDepenses"), corps));
    if (!m_permisPrix)
        return corps;

    const double cout = p.prixRevientCalculeEnc ? p.prixRevientCalculeEnc->versReel() : 0;
    const double difference = cout - m_prp;
    const double marge = m_prixVente - cout;
    colonne->addWidget(titre(QStringLiteral("Prix de revient"), corps));
    colonne->addWidget(
        texte(deuxDecimales(cout) + QStringLiteral(" / unité"), QStringLiteral("prixUnitaire"), corps));
    colonne->addWidget(texte(
        QStringLiteral("(") + texteSansDecimales(p.totalDepensesEnc.versReel()) + QStringLiteral(" ÷ ") +
            (p.quantiteProduite ? p.quantiteProduite->texte() : QString()) + QStringLiteral(")"),
        QStringLiteral("detailCalcul"), corps));

    colonne->addWidget(titre(QStringLiteral("Comparaison"), corps));
    colonne->addWidget(
        texte(QStringLiteral("Le PRP historique \"avant\" cette production n'est pas conservé par "
                             "l'application — comparaison avec le PRP actuel de l'article (déjà "
                             "après intégration de cette production)."),
              QStringLiteral("notePrp"), corps));
    auto* cartes = new QHBoxLayout;
    const auto carte = [corps](const QString& nom, const QString& libelle, double valeur, QRgb couleur) {
        QFrame* cadre = boiteTeintee(nom, couleur, 12, corps);
        auto* lignes = new QVBoxLayout(cadre);
        lignes->addWidget(texte(libelle, nom + QStringLiteral("Libelle"), cadre));
        lignes->addWidget(texte(deuxDecimales(valeur), nom + QStringLiteral("Valeur"), cadre, couleur));
        return cadre;
    };
    cartes->addWidget(carte(QStringLiteral("prpActuel"), QStringLiteral("PRP actuel de l'article"), m_prp,
                            CouleursApp::primaire));
    cartes->addWidget(carte(QStringLiteral("coutProduction"),
                            QStringLiteral("Prix de revient de cette production"), cout, or_));
    colonne->addLayout(cartes);
    const QString comparaison =
        difference > 0 ? QStringLiteral("Cette production est ") + deuxDecimales(difference) +
                             QStringLiteral(" plus chère par unité que le PRP actuel de l'article.")
        : difference < 0
            ? QStringLiteral("Cette production est ") + deuxDecimales(-difference) +
                  QStringLiteral(" moins chère par unité que le PRP actuel de l'article.")
            : QStringLiteral("Cette production est au même coût que le PRP actuel de l'article.");
    colonne->addWidget(texte(comparaison, QStringLiteral("comparaison"), corps));

    colonne->addWidget(titre(QStringLiteral("Marge potentielle"), corps));
    const QRgb couleurMarge = marge >= 0 ? vert : CouleursApp::erreur;
    QFrame* boiteMarge = boiteTeintee(QStringLiteral("boiteMarge"), couleurMarge, 12, corps);
    auto* lignesMarge = new QVBoxLayout(boiteMarge);
    lignesMarge->addWidget(texte(QStringLiteral("Prix de vente actuel : ") + deuxDecimales(m_prixVente),
                                 QStringLiteral("prixVente"), boiteMarge));
    lignesMarge->addWidget(
        texte(QStringLiteral("Prix de revient de cette production : ") + deuxDecimales(cout),
              QStringLiteral("coutMarge"), boiteMarge));
    QLabel* margeTexte = texte(QStringLiteral("Marge : ") + deuxDecimales(marge), QStringLiteral("marge"),
                               boiteMarge, couleurMarge);
    margeTexte->setStyleSheet(margeTexte->styleSheet() + QStringLiteral(" font-weight: bold;"));
    lignesMarge->addWidget(margeTexte);
    colonne->addWidget(boiteMarge);
    return corps;
}
