/*
 * Shows the losses of the chosen period: a total, a breakdown by origin and a card for each of the
 * first lines. lire asks the repository for the dates held by the period selector and returns a
 * function that stores the answer in m_pertes; construireContenu then shows a message if there are
 * no lines and otherwise calls construireResultat. acces grants entry and sets m_montants, which
 * decides in every section whether amounts appear. Totals come ready-made from the result and are
 * not added up from the cards.
 */
#include "app/presentation/screens/diagnostic/pertes_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

// A row: the text on the left, the values on the right.
QHBoxLayout* rangee(QVBoxLayout* colonne)
{
    // addLayout makes the card's layout the owner of the row, so the pointer returned is for
    // filling it, not for deleting.
    auto* ligne = new QHBoxLayout;
    colonne->addLayout(ligne);
    return ligne;
}

} // namespace

PertesScreen::PertesScreen(Conteneur& conteneur, QWidget* parent)
    : EcranLecturePeriode(
          conteneur,
          QStringLiteral("Pertes"),
          QStringLiteral("Impossible de charger les pertes. Vérifiez votre connexion et réessayez."),
          QString(),
          parent)
{
    setObjectName(QStringLiteral("pertesScreen"));
    // The overrides of this class are in place here, which they are not while the base constructor
    // runs.
    demarrer();
}

PertesScreen::~PertesScreen() = default;

DialogueIntervalleDates* PertesScreen::dialogue() const
{
    return periode().dialogue();
}

QDate PertesScreen::debut() const
{
    return periode().debut();
}

QDate PertesScreen::fin() const
{
    return periode().fin();
}

std::optional<bool> PertesScreen::acces(Lecteur& l)
{
    const std::optional<bool> tableau =
        permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    const std::optional<bool> strategie =
        permissionStock(l, QStringLiteral("voir_conseils_strategiques"), QStringLiteral("finance"));
    // Set before the early return, so the flag follows the latest check even when access is still
    // undecided; an unset answer hides the amounts.
    m_montants = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
    if (!tableau)
        return std::nullopt;
    return *tableau || *strategie;
}

QCoro::Task<EcranLectureBoutique::Application> PertesScreen::lire(QString boutique, bool)
{
    const std::shared_ptr<DiagnosticRepository> diagnostic = conteneur().lire(diagnosticRepositoryProvider);
    // The reload flag is unnamed: a first read and a reload make the same call. The dates are
    // taken before the wait, so a later change of period does not alter a read already under way.
    QCoro::Task<PertesPeriode> lecture = diagnostic->lirePertes(boutique, periode().debut(), periode().fin());
    PertesPeriode pertes = co_await std::move(lecture);
    // m_pertes is written when this function runs, not when the read ends; mutable lets the
    // captured result be moved out.
    co_return [this, pertes = std::move(pertes)]() mutable { m_pertes = std::move(pertes); };
}

void PertesScreen::oublier()
{
    m_pertes.reset();
}

void PertesScreen::construireContenu(QVBoxLayout* colonne, QWidget* parent)
{
    // Three cases: nothing loaded leaves the column bare, a result without lines gives the
    // message, any other the full view.
    if (m_pertes && m_pertes->resultat.lignes.isEmpty())
        colonne->addWidget(texteCentreEcran(QStringLiteral("Aucune perte sur cette période."),
                                            QStringLiteral("aucunePerte"), parent));
    else if (m_pertes)
        construireResultat(*m_pertes, colonne, parent);
}

void PertesScreen::construireResultat(const PertesPeriode& pertes,
                                      QVBoxLayout* colonne,
                                      QWidget* parent) const
{
    const ResultatPertes& r = pertes.resultat;
    QVBoxLayout* total = carteSurface(QStringLiteral("totalPertes"), parent, colonne);
    total->addWidget(texteCouleur(QStringLiteral("Total des pertes"), QStringLiteral("titreTotal"), parent,
                                  AppTextStyles::sousTitre()));
    if (m_montants) {
        total->addWidget(texteCouleur(formaterMontant(r.valeurTotaleEnc, devise()),
                                      QStringLiteral("valeurTotale"), parent, AppTextStyles::titreGrand(),
                                      CouleursApp::erreur));
        total->addWidget(texteCouleur(QStringLiteral("Valeur au prix de revient actuel, hors TVA"),
                                      QStringLiteral("noteValeur"), parent, AppTextStyles::texteLeger()));
    }
    // Without amounts the quantity is the card's main figure and takes the large style that the
    // value would have had.
    total->addWidget(texteCouleur(texteQuantite(r.qteTotale) + QStringLiteral(" unité(s) perdue(s)"),
                                  QStringLiteral("quantiteTotale"), parent,
                                  m_montants ? AppTextStyles::texteCourant() : AppTextStyles::titreGrand()));

    QVBoxLayout* repartition = carteSurface(QStringLiteral("repartitionPertes"), parent, colonne);
    repartition->addWidget(texteCouleur(QStringLiteral("Répartition par origine"),
                                        QStringLiteral("titreRepartition"), parent,
                                        AppTextStyles::sousTitre()));
    for (const auto& [origine, totalOrigine] : r.parOrigine) {
        QHBoxLayout* ligne = rangee(repartition);
        // A widget around the row gives the label and its total a common parent that can be found
        // by name.
        auto* rangeeOrigine = new QWidget(parent);
        rangeeOrigine->setObjectName(QStringLiteral("ligneOrigine"));
        auto* contenu = new QHBoxLayout(rangeeOrigine);
        contenu->setContentsMargins(0, 0, 0, 0);
        contenu->addWidget(texteCouleur(libelleOriginePerte(origine), QStringLiteral("origine"),
                                        rangeeOrigine, AppTextStyles::texteCourant()),
                           1);
        QString valeur = texteQuantite(totalOrigine.qte) + QStringLiteral(" u.");
        if (m_montants)
            valeur += QStringLiteral(" · ") + formaterMontant(totalOrigine.valeurEnc, devise());
        QLabel* droite = texteCouleur(valeur, QStringLiteral("totalOrigine"), rangeeOrigine,
                                      AppTextStyles::texteCourant());
        droite->setAlignment(Qt::AlignRight);
        contenu->addWidget(droite);
        ligne->addWidget(rangeeOrigine);
    }

    colonne->addWidget(texteCouleur(QStringLiteral("Mouvements de perte"), QStringLiteral("titreMouvements"),
                                    parent, AppTextStyles::sousTitre()));
    // Takes the lines in the order received, so the wording of the note below about the most
    // recent holds if the result is sorted newest first. 250 lines give 200 cards and the note;
    // exactly 200 give no note.
    for (qsizetype i = 0; i < std::min(r.lignes.size(), lignesAffichees); ++i) {
        const LignePerte& l = r.lignes.at(i);
        QVBoxLayout* interieur = carteSurface(QStringLiteral("carteLignePerte"), parent, colonne);
        QHBoxLayout* ligne = rangee(interieur);
        auto* gauche = new QVBoxLayout;
        // constFind tells a missing article from one with an empty name; lines whose article is
        // not in the map keep their card under the fallback text.
        const auto nom = pertes.nomsArticles.constFind(l.articleId);
        gauche->addWidget(texteCouleur(
            nom != pertes.nomsArticles.constEnd() ? *nom : QStringLiteral("Article supprimé ou non physique"),
            QStringLiteral("nomArticle"), parent, AppTextStyles::sousTitre()));
        // A line without a date keeps its card, with "—" in place of the day and time.
        const QString quand =
            l.date ? l.date->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
        gauche->addWidget(texteCouleur(quand + QStringLiteral(" · ") + libelleOriginePerte(l.origine),
                                       QStringLiteral("detail"), parent, AppTextStyles::texteLeger()));
        ligne->addLayout(gauche, 1);
        auto* droite = new QVBoxLayout;
        QLabel* quantite = texteCouleur(texteQuantite(l.qte) + QStringLiteral(" u."),
                                        QStringLiteral("quantite"), parent, AppTextStyles::texteCourant());
        quantite->setAlignment(Qt::AlignRight);
        droite->addWidget(quantite);
        if (m_montants) {
            // When prpInconnu is set the amount is replaced by words, in the plain text colour, so
            // that valeurEnc is not read as a real loss value.
            QLabel* valeur =
                l.prpInconnu ? texteCouleur(QStringLiteral("PRP inconnu"), QStringLiteral("valeur"), parent,
                                            AppTextStyles::texteCourant(), CouleursApp::texte)
                             : texteCouleur(formaterMontant(l.valeurEnc, devise()), QStringLiteral("valeur"),
                                            parent, AppTextStyles::texteCourant(), CouleursApp::erreur);
            valeur->setAlignment(Qt::AlignRight);
            droite->addWidget(valeur);
        }
        ligne->addLayout(droite);
    }
    if (r.lignes.size() > lignesAffichees)
        colonne->addWidget(texteCouleur(QStringLiteral("Résultats limités aux 200 plus récents"),
                                        QStringLiteral("noteLimite"), parent, AppTextStyles::texteLeger()));
}
