#include "app/presentation/screens/agenda/top_prestations_screen.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/agenda/puces_periode.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

QLabel* texte(const QString& contenu,
              const QString& nom,
              QWidget* parent,
              const StyleTexte& style,
              std::optional<QRgb> couleur = {})
{
    QLabel* l = texteEcran(contenu, nom, style, parent);
    if (couleur)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(*couleur)));
    return l;
}

QRgb couleurMontant(Nombre montant)
{
    return montant < Nombre(0) ? CouleursApp::erreur : CouleursApp::primaire;
}

} // namespace

TopPrestationsScreen::TopPrestationsScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_devise(deviseParDefaut())
{
    setObjectName(QStringLiteral("topPrestationsScreen"));
    m_periode = new ChoixPeriode(
        PeriodePredefinie::mois,
        [this] { return this->conteneur().lire(horlogeProvider)->maintenantDateTime().date(); }, this);
    connect(m_periode, &ChoixPeriode::appliquee, this, [this] { lancerDetache(_charger(), this); });
    AppTheme::fondEcran(*this);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(new BarreApplication(QStringLiteral("Top prestations"), this));
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    m_colonne = zone.colonne;
    disposition->addWidget(zone.zone, 1);
    partie([this](Lecteur& l) { construire(l); });
}

TopPrestationsScreen::~TopPrestationsScreen() = default;

QString TopPrestationsScreen::_formaterTaux(std::optional<double> taux)
{
    if (!taux)
        return QStringLiteral("n/a");
    // + 0.0 writes a rounded -0 as 0.
    return QString::number(std::round(*taux * 100) + 0.0, 'f', 0) + QStringLiteral(" %");
}

void TopPrestationsScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> acces = accesTopPrestations(l);
    const QString etat = !boutique || !acces ? QStringLiteral("chargement")
                         : *acces            ? QStringLiteral("acces")
                                             : QStringLiteral("restreint");
    if (etat != m_etatPorte) {
        m_etatPorte = etat;
        delete m_porte;
        if (etat == QLatin1String("chargement"))
            m_colonne->addWidget(m_porte = pageChargement(m_colonne->parentWidget()), 1);
        else if (etat == QLatin1String("restreint"))
            m_colonne->addWidget(m_porte = texteAccesRestreint(m_colonne->parentWidget()), 1);
    }
    if (etat != QLatin1String("acces")) {
        if (m_entete)
            m_entete->hide();
        if (m_contenu)
            m_contenu->hide();
        return;
    }
    if (!m_entete) {
        QWidget* parent = m_colonne->parentWidget();
        m_entete = new QWidget(parent);
        auto* colonne = new QVBoxLayout(m_entete);
        colonne->setContentsMargins(0, 0, 0, 0);
        m_puces = new PucesPeriode(m_periode->periode(), m_entete);
        connect(m_puces, &PucesPeriode::choisie, m_periode, &ChoixPeriode::appliquer);
        colonne->addWidget(m_puces);
        m_textePeriode =
            texte(QString(), QStringLiteral("periodeTexte"), m_entete, AppTextStyles::texteCourant());
        colonne->addWidget(m_textePeriode);
        colonne->addWidget(
            texte(QStringLiteral("Revenu HT de la ligne moins les dépenses liées à la prestation ; "
                                 "prestations en cours exclues"),
                  QStringLiteral("methode"), m_entete, AppTextStyles::texteLeger()));
        m_colonne->addWidget(m_entete);
    }
    m_entete->show();
    if (!m_premierChargementDemande) {
        m_premierChargementDemande = true;
        QPointer<TopPrestationsScreen> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                lancerDetache(moi->_charger(), moi.data());
        });
    }
    afficherContenu();
}

QCoro::Task<> TopPrestationsScreen::_charger()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const int numero = ++m_compteur;
    QPointer<TopPrestationsScreen> moi(this);
    m_chargement = true;
    m_erreur.reset();
    afficherContenu();
    const std::shared_ptr<DeviseRepository> devises = conteneur().lire(deviseRepositoryProvider);
    const std::shared_ptr<PrestationRepository> prestations = conteneur().lire(prestationRepositoryProvider);
    const QDate debut = m_periode->debut();
    const QDate fin = m_periode->fin();
    try {
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(*boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<LecturePrestationsTerminees> lecture =
            prestations->lirePrestationsTerminees(*boutique, debut, fin);
        const LecturePrestationsTerminees lues = co_await std::move(lecture);
        QList<PrestationBrute> brutes;
        for (const AppPrestation& p : lues.prestations)
            brutes.append({p.id, p.venteId, p.ligneVenteId, p.statut, p.totalDepensesEnc});
        ResultatTopPrestations resultat = calculerTopPrestations(brutes, lues.ventes);
        if (!moi || numero != moi->m_compteur)
            co_return;
        m_devise = devise;
        m_resultat = std::move(resultat);
        m_limiteAtteinte = lues.limiteAtteinte;
    } catch (...) {
        if (!moi || numero != moi->m_compteur)
            co_return;
        m_resultat.reset();
        m_erreur =
            QStringLiteral("Impossible de charger les prestations. Vérifiez votre connexion et réessayez.");
    }
    m_chargement = false;
    afficherContenu();
}

void TopPrestationsScreen::afficherContenu()
{
    if (m_etatPorte != QLatin1String("acces"))
        return;
    m_puces->definirChoisie(m_periode->periode());
    const auto date = [](const QDate& jour) { return jour.toString(QStringLiteral("dd/MM/yyyy")); };
    m_textePeriode->setText(QStringLiteral("Du ") + date(m_periode->debut()) + QStringLiteral(" au ") +
                            date(m_periode->fin()) + QStringLiteral(" (date de clôture)"));
    // Later: the content may hold the button whose click brought us here.
    if (m_contenu) {
        m_contenu->hide();
        m_contenu->deleteLater();
    }
    QWidget* parent = m_colonne->parentWidget();
    m_contenu = new QWidget(parent);
    auto* colonne = new QVBoxLayout(m_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    if (m_chargement) {
        colonne->addWidget(indicateurProgression(m_contenu, QStringLiteral("indicateurChargement")), 0,
                           Qt::AlignHCenter);
    } else if (m_erreur) {
        colonne->addWidget(texteCentreEcran(*m_erreur, QStringLiteral("erreur"), m_contenu));
        auto* reessayer = new SecondaryButton(
            QStringLiteral("Réessayer"), [this] { lancerDetache(_charger(), this); }, m_contenu);
        reessayer->setObjectName(QStringLiteral("reessayer"));
        colonne->addWidget(reessayer, 0, Qt::AlignHCenter);
    } else if (m_resultat) {
        construireResultat(*m_resultat, colonne, m_contenu);
    }
    colonne->addStretch(1);
    m_colonne->addWidget(m_contenu, 1);
}

void TopPrestationsScreen::construireResultat(const ResultatTopPrestations& r,
                                              QVBoxLayout* colonne,
                                              QWidget* parent) const
{
    const auto notes = [&] {
        if (m_limiteAtteinte)
            colonne->addWidget(
                texte(QStringLiteral("Résultats limités aux 500 prestations les plus récentes"),
                      QStringLiteral("noteLimite"), parent, AppTextStyles::texteLeger()));
        if (r.nombreIgnorees > 0)
            colonne->addWidget(texte(QString::number(r.nombreIgnorees) +
                                         QStringLiteral(" prestation(s) ignorée(s) : vente introuvable"),
                                     QStringLiteral("noteIgnorees"), parent, AppTextStyles::texteLeger()));
        if (r.nombreExclues > 0)
            colonne->addWidget(
                texte(QString::number(r.nombreExclues) +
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
    total->addWidget(texte(QStringLiteral("Rentabilité totale"), QStringLiteral("titreTotal"), parent,
                           AppTextStyles::sousTitre()));
    total->addWidget(texte(formaterMontant(r.rentabiliteTotale(), m_devise),
                           QStringLiteral("rentabiliteTotale"), parent, AppTextStyles::titreGrand(),
                           couleurMontant(r.rentabiliteTotale())));
    total->addWidget(texte(QString::number(r.nombreRetenues) + QStringLiteral(" prestation(s) · revenu HT ") +
                               formaterMontant(r.revenuHtTotalEnc, m_devise) +
                               QStringLiteral(" · dépenses ") +
                               formaterMontant(r.depensesTotalesEnc, m_devise),
                           QStringLiteral("detailTotal"), parent, AppTextStyles::texteCourant()));
    notes();
    for (int i = 0; i < r.services.size(); ++i)
        colonne->addWidget(_ligneService(i + 1, r.services.at(i), parent));
}

QWidget* TopPrestationsScreen::_ligneService(int rang, const ServiceClasse& s, QWidget* parent) const
{
    auto* ligne = new QFrame(parent);
    ligne->setObjectName(QStringLiteral("ligneService"));
    ligne->setStyleSheet(QStringLiteral("QFrame#ligneService { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(16, 12, 16, 12);
    rangee->addWidget(
        texte(QString::number(rang), QStringLiteral("rang"), ligne, AppTextStyles::sousTitre()));
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(texte(s.nom, QStringLiteral("nomService"), ligne, AppTextStyles::sousTitre()));
    gauche->addWidget(texte(QString::number(s.nombrePrestations) + QStringLiteral(" prestation(s)"),
                            QStringLiteral("nombreService"), ligne, AppTextStyles::texteLeger()));
    gauche->addWidget(texte(QStringLiteral("Revenu HT : ") + formaterMontant(s.revenuHtEnc, m_devise),
                            QStringLiteral("revenuService"), ligne, AppTextStyles::texteCourant()));
    gauche->addWidget(texte(QStringLiteral("Dépenses : ") + formaterMontant(s.depensesEnc, m_devise),
                            QStringLiteral("depensesService"), ligne, AppTextStyles::texteCourant()));
    gauche->addWidget(
        texte(QStringLiteral("Moyenne par prestation : ") + formaterMontant(s.rentabiliteMoyenne(), m_devise),
              QStringLiteral("moyenneService"), ligne, AppTextStyles::texteCourant()));
    rangee->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    QLabel* rentabilite =
        texte(formaterMontant(s.rentabilite(), m_devise), QStringLiteral("rentabiliteService"), ligne,
              AppTextStyles::sousTitre(),
              s.rentabilite() < Nombre(0) ? std::optional<QRgb>(CouleursApp::erreur) : std::nullopt);
    rentabilite->setAlignment(Qt::AlignRight);
    droite->addWidget(rentabilite);
    QLabel* marge = texte(QStringLiteral("Marge : ") + _formaterTaux(s.tauxMarge()),
                          QStringLiteral("margeService"), ligne, AppTextStyles::texteLeger());
    marge->setAlignment(Qt::AlignRight);
    droite->addWidget(marge);
    rangee->addLayout(droite);
    return ligne;
}
