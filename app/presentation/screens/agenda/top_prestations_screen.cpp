/*
 * Reads the finished jobs of a shop over the chosen period, ranks their services by profitability
 * and draws a summary card followed by one row per service. lire() fetches and calculates but
 * leaves the screen's state alone: it returns a closure, and m_resultat and m_limiteAtteinte
 * change when that closure runs. construireContenu() then draws from these two members and reads
 * nothing itself. After oublier() there is no result, and construireContenu() adds no widget until
 * another closure has been applied.
 */
#include "app/presentation/screens/agenda/top_prestations_screen.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

// Zero is not a loss: a total that breaks even keeps the primary colour.
QRgb couleurMontant(Nombre montant)
{
    return montant < Nombre(0) ? CouleursApp::erreur : CouleursApp::primaire;
}

} // namespace

TopPrestationsScreen::TopPrestationsScreen(Conteneur& conteneur, QWidget* parent)
    : EcranLecturePeriode(
          conteneur,
          QStringLiteral("Top prestations"),
          QStringLiteral("Impossible de charger les prestations. Vérifiez votre connexion et réessayez."),
          QStringLiteral(" (date de clôture)"),
          parent)
{
    setObjectName(QStringLiteral("topPrestationsScreen"));
    // Called from this constructor and not from the base one, because virtual calls made while the
    // base is being built do not reach the overrides of this class.
    demarrer();
}

TopPrestationsScreen::~TopPrestationsScreen() = default;

// A missing rate stays distinct from a rate of zero, which gives "0 %". For 0.125 the product is
// 12.5, rounded to 13 and written "13 %"; -0.125 gives "-13 %".
QString TopPrestationsScreen::_formaterTaux(std::optional<double> taux)
{
    if (!taux)
        return QStringLiteral("n/a");
    // + 0.0 writes a rounded -0 as 0.
    return QString::number(std::round(*taux * 100) + 0.0, 'f', 0) + QStringLiteral(" %");
}

std::optional<bool> TopPrestationsScreen::acces(Lecteur& l)
{
    return accesTopPrestations(l);
}

void TopPrestationsScreen::construireEntete(QVBoxLayout* colonne, QWidget* parent)
{
    // The base header goes in first, so the sentence on the calculation method sits below it.
    EcranLecturePeriode::construireEntete(colonne, parent);
    colonne->addWidget(
        texteCouleur(QStringLiteral("Revenu HT de la ligne moins les dépenses liées à la prestation ; "
                                    "prestations en cours exclues"),
                     QStringLiteral("methode"), parent, AppTextStyles::texteLeger()));
}

// The second argument is left unnamed because it plays no part here: the repository is asked in
// the same way whatever its value.
QCoro::Task<EcranLectureBoutique::Application> TopPrestationsScreen::lire(QString boutique, bool)
{
    // The shared pointer lives in the coroutine frame, which keeps the repository alive while the
    // read is suspended.
    const std::shared_ptr<PrestationRepository> prestations = conteneur().lire(prestationRepositoryProvider);
    // The bounds of the period are taken before the suspension, so a period chosen while the read
    // runs does not alter the request already made.
    QCoro::Task<LecturePrestationsTerminees> lecture =
        prestations->lirePrestationsTerminees(boutique, periode().debut(), periode().fin());
    const LecturePrestationsTerminees lues = co_await std::move(lecture);
    QList<PrestationBrute> brutes;
    // Copies just the five fields the calculation needs; the sales go to it separately, in
    // lues.ventes.
    for (const AppPrestation& p : lues.prestations)
        brutes.append({p.id, p.venteId, p.ligneVenteId, p.statut, p.totalDepensesEnc});
    ResultatTopPrestations resultat = calculerTopPrestations(brutes, lues.ventes);
    // Nothing after the co_await uses a member before this closure is called; it merely captures
    // the pointer. It is mutable so that the captured result can be moved into m_resultat, which
    // makes it good for a single call: a second one would store a moved-from result.
    co_return [this, resultat = std::move(resultat), limite = lues.limiteAtteinte]() mutable {
        m_resultat = std::move(resultat);
        m_limiteAtteinte = limite;
    };
}

void TopPrestationsScreen::oublier()
{
    // m_limiteAtteinte keeps its old value, which has no effect: it is read after the check on
    // m_resultat, and the next closure sets both together.
    m_resultat.reset();
}

void TopPrestationsScreen::construireContenu(QVBoxLayout* colonne, QWidget* parent)
{
    if (!m_resultat)
        return;
    const ResultatTopPrestations& r = *m_resultat;
    // Shared by the empty and the filled page. On an empty page the notes can explain the absence
    // of services: if three jobs were read and all three were excluded, the user sees the empty
    // text and then "3 prestation(s) exclue(s)".
    const auto notes = [&] {
        if (m_limiteAtteinte)
            colonne->addWidget(
                texteCouleur(QStringLiteral("Résultats limités aux 500 prestations les plus récentes"),
                             QStringLiteral("noteLimite"), parent, AppTextStyles::texteLeger()));
        if (r.nombreIgnorees > 0)
            colonne->addWidget(
                texteCouleur(QString::number(r.nombreIgnorees) +
                                 QStringLiteral(" prestation(s) ignorée(s) : vente introuvable"),
                             QStringLiteral("noteIgnorees"), parent, AppTextStyles::texteLeger()));
        if (r.nombreExclues > 0)
            colonne->addWidget(
                texteCouleur(QString::number(r.nombreExclues) +
                                 QStringLiteral(" prestation(s) exclue(s) : vente non validée (annulée…)"),
                             QStringLiteral("noteExclues"), parent, AppTextStyles::texteLeger()));
    };
    if (r.services.isEmpty()) {
        colonne->addWidget(texteCentreEcran(QStringLiteral("Aucune prestation terminée sur cette période."),
                                            QStringLiteral("aucunService"), parent));
        notes();
        return;
    }
    QVBoxLayout* total = carteSurface(QStringLiteral("resumeTotal"), parent, colonne);
    total->addWidget(texteCouleur(QStringLiteral("Rentabilité totale"), QStringLiteral("titreTotal"), parent,
                                  AppTextStyles::sousTitre()));
    // The amount and its colour come from the same rentabiliteTotale(), so a negative total cannot
    // appear in the primary colour.
    total->addWidget(texteCouleur(formaterMontant(r.rentabiliteTotale(), devise()),
                                  QStringLiteral("rentabiliteTotale"), parent, AppTextStyles::titreGrand(),
                                  couleurMontant(r.rentabiliteTotale())));
    total->addWidget(
        texteCouleur(QString::number(r.nombreRetenues) + QStringLiteral(" prestation(s) · revenu HT ") +
                         formaterMontant(r.revenuHtTotalEnc, devise()) + QStringLiteral(" · dépenses ") +
                         formaterMontant(r.depensesTotalesEnc, devise()),
                     QStringLiteral("detailTotal"), parent, AppTextStyles::texteCourant()));
    notes();
    // The rank is the position in r.services plus one, so the order set by
    // calculerTopPrestations() is kept, and two services with equal profitability still get
    // different ranks.
    for (int i = 0; i < r.services.size(); ++i)
        colonne->addWidget(_ligneService(i + 1, r.services.at(i), parent));
}

QWidget* TopPrestationsScreen::_ligneService(int rang, const ServiceClasse& s, QWidget* parent) const
{
    auto* ligne = new QFrame(parent);
    ligne->setObjectName(QStringLiteral("ligneService"));
    // The selector names the frame, so the background and the rounded corners stay on it; a rule
    // without selector would also apply to the labels inside.
    ligne->setStyleSheet(QStringLiteral("QFrame#ligneService { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(16, 12, 16, 12);
    rangee->addWidget(
        texteCouleur(QString::number(rang), QStringLiteral("rang"), ligne, AppTextStyles::sousTitre()));
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(texteCouleur(s.nom, QStringLiteral("nomService"), ligne, AppTextStyles::sousTitre()));
    gauche->addWidget(texteCouleur(QString::number(s.nombrePrestations) + QStringLiteral(" prestation(s)"),
                                   QStringLiteral("nombreService"), ligne, AppTextStyles::texteLeger()));
    gauche->addWidget(texteCouleur(QStringLiteral("Revenu HT : ") + formaterMontant(s.revenuHtEnc, devise()),
                                   QStringLiteral("revenuService"), ligne, AppTextStyles::texteCourant()));
    gauche->addWidget(texteCouleur(QStringLiteral("Dépenses : ") + formaterMontant(s.depensesEnc, devise()),
                                   QStringLiteral("depensesService"), ligne, AppTextStyles::texteCourant()));
    gauche->addWidget(texteCouleur(QStringLiteral("Moyenne par prestation : ") +
                                       formaterMontant(s.rentabiliteMoyenne(), devise()),
                                   QStringLiteral("moyenneService"), ligne, AppTextStyles::texteCourant()));
    // The stretch of 1 gives the spare width to this column, which pushes the profitability and
    // the margin to the right edge.
    rangee->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    // A loss is written in the error colour; for zero or a profit no colour is passed, unlike the
    // total of the summary card, which then takes the primary colour.
    QLabel* rentabilite =
        texteCouleur(formaterMontant(s.rentabilite(), devise()), QStringLiteral("rentabiliteService"), ligne,
                     AppTextStyles::sousTitre(),
                     s.rentabilite() < Nombre(0) ? std::optional<QRgb>(CouleursApp::erreur) : std::nullopt);
    rentabilite->setAlignment(Qt::AlignRight);
    droite->addWidget(rentabilite);
    // A service without a margin rate still gets this line, as "Marge : n/a", so the rows keep the
    // same shape.
    QLabel* marge = texteCouleur(QStringLiteral("Marge : ") + _formaterTaux(s.tauxMarge()),
                                 QStringLiteral("margeService"), ligne, AppTextStyles::texteLeger());
    marge->setAlignment(Qt::AlignRight);
    droite->addWidget(marge);
    rangee->addLayout(droite);
    return ligne;
}
