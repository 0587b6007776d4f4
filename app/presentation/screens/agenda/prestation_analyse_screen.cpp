#include "app/presentation/screens/agenda/prestation_analyse_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/utils/ca_ht_utils.h"
#include "app/core/utils/texte_sans_decimales.h"
#include "app/data/models/app_vente_resume.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boite_teintee.h"
#include "app/presentation/widgets/colonne_defilante.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "platform/state/tache_detachee.h"

namespace
{
constexpr QRgb vert = 0xFF16A34A;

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

// The revenue without tax and the article's name of the line at that position, none when the sale has
// no such line.
std::optional<std::pair<double, QString>> ligneVendue(const AppVenteResume& vente, qint64 position)
{
    if (position < 0 || position >= vente.lignes.size())
        return std::nullopt;
    const Carte& l = vente.lignes[position];
    const auto nombre = [&l](const char* cle) {
        return Nombre::depuisValeur(l.valeur(QString::fromLatin1(cle)), Nombre(0), QString::fromLatin1(cle));
    };
    const Valeur& nom = l.valeur(QStringLiteral("nom_article"));
    return std::pair(htDeLigne(vente.avecTva, vente.modePrix, nombre("prix_unitaire"), nombre("qte"),
                               nombre("remise_ligne"), nombre("taux_tva"))
                         .versReel(),
                     nom.estTexte() ? nom.versTexte() : QString());
}
} // namespace

PrestationAnalyseScreen::PrestationAnalyseScreen(Conteneur& conteneur, QString prestationId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_prestationId(std::move(prestationId))
{
    setObjectName(QStringLiteral("prestationAnalyseScreen"));
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Analyse de rentabilité"));
    m_zone = c.colonne;
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        if (boutique && !m_boutiqueSuivie) {
            m_boutiqueSuivie = boutique;
            lancerDetache(_charger(*boutique), this);
        }
        afficher();
    });
}

PrestationAnalyseScreen::~PrestationAnalyseScreen() = default;

QCoro::Task<> PrestationAnalyseScreen::_charger(QString boutiqueId)
{
    QPointer<PrestationAnalyseScreen> moi(this);
    const std::shared_ptr<PrestationRepository> prestations = conteneur().lire(prestationRepositoryProvider);
    const std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    try {
        QCoro::Task<std::optional<AppPrestation>> lecture =
            prestations->ecouterPrestationUnique(boutiqueId, m_prestationId).premier();
        const std::optional<AppPrestation> prestation = co_await std::move(lecture);
        if (prestation) {
            QCoro::Task<std::optional<AppVenteResume>> lectureVente =
                ventes->ecouterVente(boutiqueId, prestation->venteId).premier();
            const std::optional<AppVenteResume> vente = co_await std::move(lectureVente);
            const auto ligne = vente ? ligneVendue(*vente, prestation->ligneVenteId) : std::nullopt;
            if (moi && ligne)
                std::tie(m_revenu, m_nomArticle) = *ligne;
        }
    } catch (...) {
        if (moi)
            m_erreurLecture = texteEchecOperation(std::current_exception());
    }
    if (!moi)
        co_return;
    m_chargement = false;
    suivre(boutiqueId);
    afficher();
}

void PrestationAnalyseScreen::suivre(const QString& boutiqueId)
{
    QPointer<PrestationAnalyseScreen> moi(this);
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
                                                  moi->afficher();
                                              });
}

void PrestationAnalyseScreen::afficher()
{
    QWidget* parent = m_zone->parentWidget();
    QWidget* corps = nullptr;
    if (!m_boutiqueSuivie || m_chargement)
        corps = pageChargement(parent);
    else if (m_erreurLecture)
        corps = texteErreurCentreEcran(*m_erreurLecture, QStringLiteral("erreurLecture"), parent);
    else if (!m_prestation)
        corps = texteCentreEcran(QStringLiteral("Prestation introuvable."), QStringLiteral("introuvable"),
                                 parent);
    else if (!m_prestation->estTerminee())
        corps =
            texteCentreEcran(QStringLiteral("Cette prestation n'est pas encore clôturée — l'analyse n'est "
                                            "disponible qu'une fois la prestation terminée."),
                             QStringLiteral("nonCloturee"), parent);
    else
        corps = corpsAnalyse(*m_prestation);
    if (m_corps) {
        m_corps->setObjectName(QString());
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zone->insertWidget(0, corps);
}

QWidget* PrestationAnalyseScreen::corpsAnalyse(const AppPrestation& p)
{
    auto* corps = new QWidget(m_zone->parentWidget());
    corps->setObjectName(QStringLiteral("analyse"));
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    const double depenses = p.totalDepensesEnc.versReel();
    const double rentabilite = m_revenu - depenses;
    const double taux = m_revenu > 0 ? rentabilite / m_revenu * 100 : 0;
    const QRgb couleur = rentabilite >= 0 ? vert : CouleursApp::erreur;

    colonne->addWidget(titre(QStringLiteral("Résumé"), corps));
    QFrame* resume = boiteTeintee(QStringLiteral("resume"), CouleursApp::primaire, 12, corps);
    auto* lignesResume = new QVBoxLayout(resume);
    lignesResume->addWidget(texte(m_nomArticle, QStringLiteral("nomArticle"), resume));
    if (p.dateFin)
        lignesResume->addWidget(texte(QStringLiteral("Clôturée le ") + dateSansZeros(p.dateFin->date()),
                                      QStringLiteral("dateCloture"), resume));
    colonne->addWidget(resume);

    colonne->addWidget(titre(QStringLiteral("Revenu"), corps));
    QFrame* revenu = boiteTeintee(QStringLiteral("carteRevenu"), CouleursApp::primaire, 12, corps);
    (new QVBoxLayout(revenu))->addWidget(texte(deuxDecimales(m_revenu), QStringLiteral("revenu"), revenu));
    colonne->addWidget(revenu);

    colonne->addWidget(titre(QStringLiteral("Dépenses associées"), corps));
    if (m_depenses.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("Aucune dépense associée."), QStringLiteral("aucuneDepense"), corps));
    for (const AppCharge& c : m_depenses) {
        auto* rangee = new QWidget(corps);
        rangee->setObjectName(QStringLiteral("ligneDepense"));
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(texte(c.libelle, QStringLiteral("libelleDepense"), rangee), 1);
        disposition->addWidget(
            texte(texteSansDecimales(c.montantEnc.versReel()), QStringLiteral("montantDepense"), rangee));
        colonne->addWidget(rangee);
    }
    if (!m_depenses.isEmpty())
        colonne->addWidget(texte(QStringLiteral("Total dépenses : ") + texteSansDecimales(depenses),
                                 QStringLiteral("totalDepenses"), corps));

    colonne->addWidget(titre(QStringLiteral("Rentabilité"), corps));
    QFrame* carte = boiteTeintee(QStringLiteral("rentabilite"), couleur, 12, corps);
    auto* lignes = new QVBoxLayout(carte);
    lignes->addWidget(texte(QStringLiteral("Revenu : ") + deuxDecimales(m_revenu),
                            QStringLiteral("revenuRentabilite"), carte));
    lignes->addWidget(texte(QStringLiteral("Dépenses : ") + deuxDecimales(depenses),
                            QStringLiteral("depensesRentabilite"), carte));
    QLabel* ligne = texte(QStringLiteral("Rentabilité : ") + deuxDecimales(rentabilite) +
                              QStringLiteral(" (") + texteSansDecimales(taux) + QStringLiteral("%)"),
                          QStringLiteral("ligneRentabilite"), carte, couleur);
    ligne->setStyleSheet(ligne->styleSheet() + QStringLiteral(" font-weight: bold;"));
    lignes->addWidget(ligne);
    colonne->addWidget(carte);
    return corps;
}
