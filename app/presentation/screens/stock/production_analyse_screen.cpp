/*
 * Supplies the production-specific parts of the expenses analysis screen as overrides of the base
 * class. suivreDocument keeps m_production current and asks for a redraw, documentTermine derives
 * the state of the run from it, and construireAnalyse draws it. lireOuverture reads the article's
 * figures once, and lireDroits sets the flag that decides whether construireCouts runs. The unit
 * cost therefore follows the stream, while the PRP and selling price it is compared with stay as
 * they were first read.
 */
#include "app/presentation/screens/stock/production_analyse_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/repositories/stock/production_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"

namespace
{
// The trailing underscore is needed because or is an operator keyword in C++.
constexpr QRgb or_ = 0xFFF2B705;

// The PRP of a cached article's purchase settings, 0 when absent or unreadable.
double prpDe(const std::optional<QString>& configAchat)
{
    if (!configAchat)
        return 0;
    try {
        // Only a JSON object with a numeric prp_enc counts: a value of 12.5 gives 12.5, whereas
        // the same figure written as a string, a missing key or a top-level array gives 0.
        const Valeur achat = depuisJsonTexte(configAchat->toUtf8());
        const Valeur& prp = achat.estCarte() ? achat.carte().valeur(QStringLiteral("prp_enc")) : Valeur();
        return prp.estNombre() ? prp.versReel() : 0;
    } catch (const Erreur&) {
        return 0;
    }
}
} // namespace

// The match is exact and case-sensitive. Being static, it can be called from the lambda in
// construireAnalyse, which captures nothing.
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
    : EcranAnalyseDepenses(conteneur,
                           std::move(productionId),
                           {QStringLiteral("productionAnalyseScreen"),
                            QStringLiteral("Analyse de production"), QStringLiteral("production"),
                            QStringLiteral("Production introuvable."),
                            QStringLiteral("Cette production n'est pas encore clôturée — l'analyse n'est "
                                           "disponible qu'une fois la production terminée.")},
                           parent)
{
    // Called from this body, when this class's members exist and its overrides are in place; a
    // virtual call made while the base constructor runs would not reach them.
    demarrer();
}

ProductionAnalyseScreen::~ProductionAnalyseScreen() = default;

// A permission without a value counts as refused, so the cost figures stay hidden until the right
// is positively known.
void ProductionAnalyseScreen::lireDroits(Lecteur& l)
{
    m_permisPrix = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
}

// Needs two reads in sequence, because the production has to be known before its article can be
// looked up. The shop id is taken by value so that it outlives the suspensions. If the production
// is absent or the article is not in the list, the name stays empty and both prices stay 0.
QCoro::Task<> ProductionAnalyseScreen::lireOuverture(QString boutiqueId)
{
    QPointer<ProductionAnalyseScreen> moi(this);
    // Both repositories are fetched before the first wait, so the second read does not need the
    // screen's container.
    const std::shared_ptr<ProductionRepository> productions = conteneur().lire(productionRepositoryProvider);
    const std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<std::optional<AppProduction>> lecture =
        productions->ecouterProductionUnique(boutiqueId, documentId()).premier();
    const std::optional<AppProduction> production = co_await std::move(lecture);
    if (!moi || !production)
        co_return;
    QCoro::Task<QList<ArticlesTableData>> lectureArticles =
        articles->ecouterArticlesAdaptatif(boutiqueId).premier();
    const QList<ArticlesTableData> lignes = co_await std::move(lectureArticles);
    // The screen is tested again after this second wait, before its members are written.
    if (!moi)
        co_return;
    for (const ArticlesTableData& a : lignes)
        if (a.id == production->articleId) {
            m_nomArticle = a.nom;
            m_prp = prpDe(a.configAchatJson);
            m_prixVente = a.prixVenteHt;
        }
}

// The callback holds a QPointer, so an emission that arrives after the screen is gone is dropped.
// An absent production is stored too, which lets documentTermine report that there is none.
Abonnement ProductionAnalyseScreen::suivreDocument(const QString& boutiqueId)
{
    QPointer<ProductionAnalyseScreen> moi(this);
    return conteneur()
        .lire(productionRepositoryProvider)
        ->ecouterProductionUnique(boutiqueId, documentId())
        .ecouter([moi](const std::optional<AppProduction>& production) {
            if (!moi)
                return;
            moi->m_production = production;
            moi->afficher();
        });
}

// Three answers: no value without a production, false for a run that is not finished, true for a
// finished one.
std::optional<bool> ProductionAnalyseScreen::documentTermine() const
{
    return m_production ? std::optional<bool>(m_production->estTerminee()) : std::nullopt;
}

// m_production must hold a value, since it is dereferenced without a test. A missing produced
// quantity leaves its line with the label alone.
void ProductionAnalyseScreen::construireAnalyse(QWidget* corps, QVBoxLayout* colonne)
{
    const AppProduction& p = *m_production;
    ajouterResume(colonne,
                  {{p.reference, QStringLiteral("referenceProduction")},
                   {QStringLiteral("Article : ") + m_nomArticle, QStringLiteral("articleProduction")},
                   {QStringLiteral("Quantité produite : ") +
                        (p.quantiteProduite ? p.quantiteProduite->texte() : QString()),
                    QStringLiteral("quantiteProduite")}},
                  p.dateFin, corps);
    // The total is the one stored on the production; it is not added up here from the listed
    // expenses.
    ajouterDepenses(
        colonne, QStringLiteral("Dépenses ayant servi au calcul"),
        QStringLiteral("Aucune dépense trouvée pour cette production."), p.totalDepensesEnc.versReel(),
        [](const AppCharge& c) { return libelleModePaiement(c.modePaiement); }, corps);
    if (m_permisPrix)
        construireCouts(corps, colonne);
}

// Needs m_production, like its caller. With a unit cost of 12.5, a PRP of 10 and a selling price
// of 15, the difference is 2.5 (dearer than the PRP) and the margin is 2.5. A production without a
// calculated cost counts as 0, which makes the margin equal to the selling price.
void ProductionAnalyseScreen::construireCouts(QWidget* corps, QVBoxLayout* colonne) const
{
    const AppProduction& p = *m_production;
    const double cout = p.prixRevientCalculeEnc ? p.prixRevientCalculeEnc->versReel() : 0;
    const double difference = cout - m_prp;
    const double marge = m_prixVente - cout;
    colonne->addWidget(titre(QStringLiteral("Prix de revient"), corps));
    colonne->addWidget(
        texte(deuxDecimales(cout) + QStringLiteral(" / unité"), QStringLiteral("prixUnitaire"), corps));
    // Spells out the division behind the unit cost, for instance 500 ÷ 40 for the 12.5 above. The
    // result shown is the stored cost, not a division made here.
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
    // nom serves as a prefix: prpActuel also yields prpActuelLibelle and prpActuelValeur, so the
    // two cards keep distinct names.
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
    // The sign is carried by the wording, so a negative difference is negated first: a cost of 8
    // against a PRP of 10 reads as 2 cheaper.
    const QString comparaison =
        difference > 0 ? QStringLiteral("Cette production est ") + deuxDecimales(difference) +
                             QStringLiteral(" plus chère par unité que le PRP actuel de l'article.")
        : difference < 0
            ? QStringLiteral("Cette production est ") + deuxDecimales(-difference) +
                  QStringLiteral(" moins chère par unité que le PRP actuel de l'article.")
            : QStringLiteral("Cette production est au même coût que le PRP actuel de l'article.");
    colonne->addWidget(texte(comparaison, QStringLiteral("comparaison"), corps));

    // A margin of exactly 0 still takes the success colour; only a loss turns the box to the error
    // colour.
    const QRgb couleurMarge = marge >= 0 ? CouleursApp::succes : CouleursApp::erreur;
    QVBoxLayout* lignesMarge = boite(colonne, QStringLiteral("Marge potentielle"),
                                     QStringLiteral("boiteMarge"), couleurMarge, corps);
    // boite returns the layout, and the widget that layout belongs to becomes the parent of the
    // labels added to it.
    QWidget* boiteMarge = lignesMarge->parentWidget();
    lignesMarge->addWidget(texte(QStringLiteral("Prix de vente actuel : ") + deuxDecimales(m_prixVente),
                                 QStringLiteral("prixVente"), boiteMarge));
    lignesMarge->addWidget(
        texte(QStringLiteral("Prix de revient de cette production : ") + deuxDecimales(cout),
              QStringLiteral("coutMarge"), boiteMarge));
    lignesMarge->addWidget(texteGras(QStringLiteral("Marge : ") + deuxDecimales(marge),
                                     QStringLiteral("marge"), boiteMarge, couleurMarge));
}
