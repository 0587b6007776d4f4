/*
 * Lists stock articles that have had no outgoing movement for a long time, with a choice between
 * the whole received list and those beyond 180 days. The base class EcranSanteStock is given the
 * title and error text, while this class supplies the header and the list. A filter click updates
 * m_filtre180 and calls afficherContenu; construireListe then filters, sorts, totals and draws the
 * articles from the diagnostic it receives.
 */
#include "app/presentation/screens/diagnostic/articles_dormants_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{
// Serves both the filter and the red colouring of the day count, so changing it moves both
// together. The chip label and the empty-list message spell out 180 themselves and would need the
// same change.
constexpr qint64 joursFiltre = 180;
}

ArticlesDormantsScreen::ArticlesDormantsScreen(Conteneur& conteneur, QWidget* parent)
    : EcranSanteStock(
          conteneur,
          QStringLiteral("Articles dormants"),
          QStringLiteral("Impossible de charger les articles dormants. Vérifiez votre connexion et "
                         "réessayez."),
          parent)
{
    setObjectName(QStringLiteral("articlesDormantsScreen"));
    // Called from this constructor's body, once the base is complete, so virtual calls made from
    // it already resolve to this class.
    demarrer();
}

ArticlesDormantsScreen::~ArticlesDormantsScreen() = default;

// Creates the two filter chips that choisirFiltre later updates through the members, so it must
// have run before any filter change.
void ArticlesDormantsScreen::construireEntete(QVBoxLayout* colonne, QWidget* parent)
{
    colonne->setSpacing(12);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    m_puce90 = new PuceChoix(QStringLiteral("Plus de 90 jours"), QStringLiteral("filtre90"), parent);
    m_puce180 = new PuceChoix(QStringLiteral("Plus de 180 jours"), QStringLiteral("filtre180"), parent);
    m_puce90->setChecked(true);
    connect(m_puce90, &PuceChoix::clicked, this, [this] { choisirFiltre(false); });
    connect(m_puce180, &PuceChoix::clicked, this, [this] { choisirFiltre(true); });
    puces->addWidget(m_puce90);
    puces->addWidget(m_puce180);
    puces->addStretch(1);
    colonne->addLayout(puces);
    colonne->addWidget(
        texte(QStringLiteral("Limite connue : toute sortie de stock compte (vente, casse, transfert, "
                             "ajustement…), pas seulement les ventes."),
              QStringLiteral("noteLimite"), parent));
}

// Keeps the chips mutually exclusive by setting both from a single boolean, then redraws only if
// the choice has really changed.
void ArticlesDormantsScreen::choisirFiltre(bool plusDe180)
{
    // Done before the early return on purpose: clicking the active chip may uncheck it, and this
    // puts it back even though the filter stays the same.
    m_puce90->setChecked(!plusDe180);
    m_puce180->setChecked(plusDe180);
    if (plusDe180 == m_filtre180)
        return;
    m_filtre180 = plusDe180;
    afficherContenu();
}

// Works on a filtered copy, so the received diagnostic is left untouched and the count, total and
// cards all describe the same selection.
void ArticlesDormantsScreen::construireListe(const StockDiagnostic& stock,
                                             QVBoxLayout* colonne,
                                             QWidget* parent)
{
    QList<ArticleDormant> articles;
    // The comparison is strict: with the filter on, 180 days is left out and 181 is kept. With it
    // off, every received article is kept and no day limit is applied here.
    for (const ArticleDormant& a : stock.articlesDormants)
        if (!m_filtre180 || a.joursSansSortie > joursFiltre)
            articles.append(a);
    // Read once so that the sort order, the total and the cards agree on whether values may be
    // shown.
    const bool valeurs = valeursVisibles();
    // Largest value first, or longest time without movement when values are hidden, so the order
    // does not hint at amounts the user cannot see. Ties keep their received order: values 500,
    // 900, 500 become 900, then the two 500s as they came.
    std::stable_sort(articles.begin(), articles.end(),
                     [valeurs](const ArticleDormant& a, const ArticleDormant& b) {
                         return valeurs ? a.valeurEnc > b.valeurEnc : a.joursSansSortie > b.joursSansSortie;
                     });
    // The message depends on the filter, since an empty result beyond 180 days does not mean that
    // there are no dormant articles at all.
    if (articles.isEmpty()) {
        colonne->addWidget(texteCentreEcran(
            m_filtre180 ? QStringLiteral("Aucun article sans sortie depuis plus de 180 jours.")
                        : QStringLiteral("Aucun article dormant."),
            QStringLiteral("aucunDormant"), parent));
        return;
    }
    QVBoxLayout* resume = carte(QStringLiteral("resumeDormants"), parent, colonne);
    resume->addWidget(texte(QStringLiteral("%1 article(s) dormant(s)").arg(articles.size()),
                            QStringLiteral("nombreDormants"), parent, true));
    if (valeurs) {
        // Adds up only the articles kept by the filter: with values 1200 and 300 on display, the
        // summary shows 1500 in the shop's currency format.
        double total = 0;
        for (const ArticleDormant& a : articles)
            total += a.valeurEnc;
        resume->addWidget(
            texte(formaterMontant(total, devise()), QStringLiteral("totalDormants"), parent, true));
        resume->addWidget(texte(QStringLiteral("Stock immobilisé, au prix de revient actuel"),
                                QStringLiteral("noteCout"), parent));
    }
    for (const ArticleDormant& a : articles) {
        QVBoxLayout* interieur = carte(QStringLiteral("carteDormant"), parent, colonne);
        auto* ligne = new QHBoxLayout;
        auto* gauche = new QVBoxLayout;
        gauche->addWidget(texte(a.nom, QStringLiteral("nomArticle"), parent, true));
        QLabel* jours = texte(QStringLiteral("%1 jours sans sortie").arg(a.joursSansSortie),
                              QStringLiteral("joursSansSortie"), parent);
        // Uses the same strict limit as the filter, so with the filter on every day count is in
        // the error colour, while the full list can mix both colours.
        jours->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(CouleursApp::nomCss(a.joursSansSortie > joursFiltre ? CouleursApp::erreur
                                                                         : CouleursApp::texte)));
        gauche->addWidget(jours);
        ligne->addLayout(gauche, 1);
        auto* droite = new QVBoxLayout;
        // This stretch and the one after the labels centre the quantity and value vertically
        // against the left column, whether or not the value is shown.
        droite->addStretch(1);
        QLabel* quantite = texte(texteQuantite(a.qteTotale) + QStringLiteral(" u. en stock"),
                                 QStringLiteral("quantite"), parent);
        quantite->setAlignment(Qt::AlignRight);
        droite->addWidget(quantite);
        if (valeurs) {
            QLabel* valeur =
                texte(formaterMontant(a.valeurEnc, devise()), QStringLiteral("valeur"), parent, true);
            valeur->setAlignment(Qt::AlignRight);
            droite->addWidget(valeur);
        }
        droite->addStretch(1);
        ligne->addLayout(droite);
        interieur->addLayout(ligne);
    }
}
