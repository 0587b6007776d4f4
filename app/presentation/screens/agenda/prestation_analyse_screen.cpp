/*
 * Compares what one sale line earned with what the service job linked to it cost. lireOuverture
 * reads the job, then its sale, and keeps the line's revenue and article name; suivreDocument
 * keeps m_prestation current and redraws. documentTermine reports the job's state, and
 * construireAnalyse computes the margin from these members at each drawing.
 */
#include "app/presentation/screens/agenda/prestation_analyse_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/core/utils/ventes/ca_ht_utils.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{
// The revenue without tax and the article's name of the line at that position, none when the sale has
// no such line.
std::optional<std::pair<double, QString>> ligneVendue(const AppVenteResume& vente, qint64 position)
{
    // Positions count from 0: a sale of two lines accepts 0 and 1, while 2 or a negative position
    // gives none.
    if (position < 0 || position >= vente.lignes.size())
        return std::nullopt;
    const Carte& l = vente.lignes[position];
    // Reads a numeric field of the line, with 0 as the fallback value.
    const auto nombre = [&l](const char* cle) {
        return Nombre::depuisValeur(l.valeur(QString::fromLatin1(cle)), Nombre(0), QString::fromLatin1(cle));
    };
    const Valeur& nom = l.valeur(QStringLiteral("nom_article"));
    // The tax settings come from the sale, the price, quantity, discount and rate from the line.
    // The amount becomes a double only after the calculation. A name that is not text gives an
    // empty string and does not discard the revenue.
    return std::pair(htDeLigne(vente.avecTva, vente.modePrix, nombre("prix_unitaire"), nombre("qte"),
                               nombre("remise_ligne"), nombre("taux_tva"))
                         .versReel(),
                     nom.estTexte() ? nom.versTexte() : QString());
}
} // namespace

PrestationAnalyseScreen::PrestationAnalyseScreen(Conteneur& conteneur, QString prestationId, QWidget* parent)
    : EcranAnalyseDepenses(conteneur,
                           std::move(prestationId),
                           {QStringLiteral("prestationAnalyseScreen"),
                            QStringLiteral("Analyse de rentabilité"), QStringLiteral("prestation"),
                            QStringLiteral("Prestation introuvable."),
                            QStringLiteral("Cette prestation n'est pas encore clôturée — l'analyse n'est "
                                           "disponible qu'une fois la prestation terminée.")},
                           parent)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // this class's overrides.
    demarrer();
}

PrestationAnalyseScreen::~PrestationAnalyseScreen() = default;

// The two reads follow one another because the job holds the sale's id and the line's position. If
// the job, the sale or the line is missing, m_revenu stays 0 and m_nomArticle empty.
QCoro::Task<> PrestationAnalyseScreen::lireOuverture(QString boutiqueId)
{
    QPointer<PrestationAnalyseScreen> moi(this);
    // Both repositories are fetched before the first wait, so the second read does not need the
    // screen, which may be gone by then.
    const std::shared_ptr<PrestationRepository> prestations = conteneur().lire(prestationRepositoryProvider);
    const std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    QCoro::Task<std::optional<AppPrestation>> lecture =
        prestations->ecouterPrestationUnique(boutiqueId, documentId()).premier();
    const std::optional<AppPrestation> prestation = co_await std::move(lecture);
    if (!prestation)
        co_return;
    QCoro::Task<std::optional<AppVenteResume>> lectureVente =
        ventes->ecouterVente(boutiqueId, prestation->venteId).premier();
    const std::optional<AppVenteResume> vente = co_await std::move(lectureVente);
    const auto ligne = vente ? ligneVendue(*vente, prestation->ligneVenteId) : std::nullopt;
    // Members are written only if the screen still exists after the two waits.
    if (moi && ligne)
        std::tie(m_revenu, m_nomArticle) = *ligne;
}

Abonnement PrestationAnalyseScreen::suivreDocument(const QString& boutiqueId)
{
    QPointer<PrestationAnalyseScreen> moi(this);
    return conteneur()
        .lire(prestationRepositoryProvider)
        ->ecouterPrestationUnique(boutiqueId, documentId())
        .ecouter(
            [moi](const std::optional<AppPrestation>& prestation) {
                if (!moi)
                    return;
                // An absent job is stored too, which turns documentTermine back to no answer.
                moi->m_prestation = prestation;
                moi->afficher();
            },
            [](std::exception_ptr) {});
}

// Three answers: none without a job, false while it is open, true once it is finished.
std::optional<bool> PrestationAnalyseScreen::documentTermine() const
{
    return m_prestation ? std::optional<bool>(m_prestation->estTerminee()) : std::nullopt;
}

// Requires m_prestation to hold a job, as it is read directly.
void PrestationAnalyseScreen::construireAnalyse(QWidget* corps, QVBoxLayout* colonne)
{
    constexpr QRgb vert = 0xFF16A34A;
    const AppPrestation& p = *m_prestation;
    const double depenses = p.totalDepensesEnc.versReel();
    const double rentabilite = m_revenu - depenses;
    // Revenue 200 and expenses 150 leave 50, or 25%; 100 and 130 leave -30, or -30%. Without
    // revenue the rate is set to 0 to avoid dividing by zero, though the loss itself is still
    // shown.
    const double taux = m_revenu > 0 ? rentabilite / m_revenu * 100 : 0;
    // Breaking even counts as green.
    const QRgb couleur = rentabilite >= 0 ? vert : CouleursApp::erreur;

    ajouterResume(colonne, {{m_nomArticle, QStringLiteral("nomArticle")}}, p.dateFin, corps);
    QVBoxLayout* revenu =
        boite(colonne, QStringLiteral("Revenu"), QStringLiteral("carteRevenu"), CouleursApp::primaire, corps);
    // boite returns the layout inside the card, so its parentWidget is the card that must own the
    // text.
    revenu->addWidget(texte(deuxDecimales(m_revenu), QStringLiteral("revenu"), revenu->parentWidget()));
    ajouterDepenses(colonne, QStringLiteral("Dépenses associées"), QStringLiteral("Aucune dépense associée."),
                    depenses, {}, corps);

    QVBoxLayout* lignes =
        boite(colonne, QStringLiteral("Rentabilité"), QStringLiteral("rentabilite"), couleur, corps);
    QWidget* carte = lignes->parentWidget();
    lignes->addWidget(texte(QStringLiteral("Revenu : ") + deuxDecimales(m_revenu),
                            QStringLiteral("revenuRentabilite"), carte));
    lignes->addWidget(texte(QStringLiteral("Dépenses : ") + deuxDecimales(depenses),
                            QStringLiteral("depensesRentabilite"), carte));
    lignes->addWidget(texteGras(QStringLiteral("Rentabilité : ") + deuxDecimales(rentabilite) +
                                    QStringLiteral(" (") + texteSansDecimales(taux) + QStringLiteral("%)"),
                                QStringLiteral("ligneRentabilite"), carte, couleur));
}
