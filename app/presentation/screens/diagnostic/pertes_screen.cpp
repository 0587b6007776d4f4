#include "app/presentation/screens/diagnostic/pertes_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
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

QString date(const QDate& jour)
{
    return jour.isValid() ? jour.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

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

// A row: the text on the left, the values on the right.
QHBoxLayout* rangee(QVBoxLayout* colonne)
{
    auto* ligne = new QHBoxLayout;
    colonne->addLayout(ligne);
    return ligne;
}

} // namespace

PertesScreen::PertesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_devise(deviseParDefaut())
{
    setObjectName(QStringLiteral("pertesScreen"));
    m_choix = new ChoixPeriode(
        PeriodePredefinie::mois, [this] { return aujourdhui(); }, this);
    connect(m_choix, &ChoixPeriode::appliquee, this, [this] { lancerDetache(_charger(), this); });
    AppTheme::fondEcran(*this);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(new BarreApplication(QStringLiteral("Pertes"), this));
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    m_colonne = zone.colonne;
    disposition->addWidget(zone.zone, 1);
    partie([this](Lecteur& l) { construire(l); });
}

PertesScreen::~PertesScreen() = default;

DialogueIntervalleDates* PertesScreen::dialogue() const
{
    return m_choix->dialogue();
}

QDate PertesScreen::debut() const
{
    return m_choix->debut();
}

QDate PertesScreen::fin() const
{
    return m_choix->fin();
}

QDate PertesScreen::aujourdhui() const
{
    return conteneur().lire(horlogeProvider)->maintenantDateTime().date();
}

void PertesScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> tableau =
        permissionStock(l, QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"));
    const std::optional<bool> strategie =
        permissionStock(l, QStringLiteral("voir_conseils_strategiques"), QStringLiteral("finance"));
    m_montants = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
    const QString etat = !boutique || !tableau      ? QStringLiteral("chargement")
                         : (*tableau || *strategie) ? QStringLiteral("acces")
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
        m_puces = new PucesPeriode(m_choix->periode(), m_entete);
        connect(m_puces, &PucesPeriode::choisie, m_choix, &ChoixPeriode::appliquer);
        colonne->addWidget(m_puces);
        m_texteperiode =
            texte(QString(), QStringLiteral("periodeTexte"), m_entete, AppTextStyles::texteCourant());
        colonne->addWidget(m_texteperiode);
        m_colonne->addWidget(m_entete);
    }
    m_entete->show();
    if (!m_premierChargementDemande) {
        m_premierChargementDemande = true;
        QPointer<PertesScreen> moi(this);
        QTimer::singleShot(0, this, [moi] {
            if (moi)
                lancerDetache(moi->_charger(), moi.data());
        });
    }
    afficherContenu();
}

QCoro::Task<> PertesScreen::_charger()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const int numero = ++m_compteur;
    QPointer<PertesScreen> moi(this);
    m_chargement = true;
    m_erreur.reset();
    afficherContenu();
    const std::shared_ptr<DeviseRepository> devises = conteneur().lire(deviseRepositoryProvider);
    const std::shared_ptr<DiagnosticRepository> diagnostic = conteneur().lire(diagnosticRepositoryProvider);
    const QDate debut = m_choix->debut();
    const QDate fin = m_choix->fin();
    try {
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(*boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<PertesPeriode> lecture = diagnostic->lirePertes(*boutique, debut, fin);
        PertesPeriode pertes = co_await std::move(lecture);
        if (!moi || numero != moi->m_compteur)
            co_return;
        m_devise = devise;
        m_pertes = std::move(pertes);
    } catch (...) {
        if (!moi || numero != moi->m_compteur)
            co_return;
        m_pertes.reset();
        m_erreur = QStringLiteral("Impossible de charger les pertes. Vérifiez votre connexion et réessayez.");
    }
    m_chargement = false;
    afficherContenu();
}

void PertesScreen::afficherContenu()
{
    if (m_etatPorte != QLatin1String("acces"))
        return;
    m_puces->definirChoisie(m_choix->periode());
    m_texteperiode->setText(QStringLiteral("Du ") + date(m_choix->debut()) + QStringLiteral(" au ") +
                            date(m_choix->fin()));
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
    } else if (m_pertes && m_pertes->resultat.lignes.isEmpty()) {
        colonne->addWidget(texteCentreEcran(QStringLiteral("Aucune perte sur cette période."),
                                            QStringLiteral("aucunePerte"), m_contenu));
    } else if (m_pertes) {
        construireResultat(*m_pertes, colonne, m_contenu);
    }
    colonne->addStretch(1);
    m_colonne->addWidget(m_contenu, 1);
}

void PertesScreen::construireResultat(const PertesPeriode& pertes,
                                      QVBoxLayout* colonne,
                                      QWidget* parent) const
{
    const ResultatPertes& r = pertes.resultat;
    QVBoxLayout* total = carteSurface(QStringLiteral("totalPertes"), parent, colonne);
    total->addWidget(texte(QStringLiteral("Total des pertes"), QStringLiteral("titreTotal"), parent,
                           AppTextStyles::sousTitre()));
    if (m_montants) {
        total->addWidget(texte(formaterMontant(r.valeurTotaleEnc, m_devise), QStringLiteral("valeurTotale"),
                               parent, AppTextStyles::titreGrand(), CouleursApp::erreur));
        total->addWidget(texte(QStringLiteral("Valeur au prix de revient actuel, hors TVA"),
                               QStringLiteral("noteValeur"), parent, AppTextStyles::texteLeger()));
    }
    total->addWidget(texte(texteQuantite(r.qteTotale) + QStringLiteral(" unité(s) perdue(s)"),
                           QStringLiteral("quantiteTotale"), parent,
                           m_montants ? AppTextStyles::texteCourant() : AppTextStyles::titreGrand()));

    QVBoxLayout* repartition = carteSurface(QStringLiteral("repartitionPertes"), parent, colonne);
    repartition->addWidget(texte(QStringLiteral("Répartition par origine"),
                                 QStringLiteral("titreRepartition"), parent, AppTextStyles::sousTitre()));
    for (const auto& [origine, totalOrigine] : r.parOrigine) {
        QHBoxLayout* ligne = rangee(repartition);
        auto* rangeeOrigine = new QWidget(parent);
        rangeeOrigine->setObjectName(QStringLiteral("ligneOrigine"));
        auto* contenu = new QHBoxLayout(rangeeOrigine);
        contenu->setContentsMargins(0, 0, 0, 0);
        contenu->addWidget(texte(libelleOriginePerte(origine), QStringLiteral("origine"), rangeeOrigine,
                                 AppTextStyles::texteCourant()),
                           1);
        QString valeur = texteQuantite(totalOrigine.qte) + QStringLiteral(" u.");
        if (m_montants)
            valeur += QStringLiteral(" · ") + formaterMontant(totalOrigine.valeurEnc, m_devise);
        QLabel* droite =
            texte(valeur, QStringLiteral("totalOrigine"), rangeeOrigine, AppTextStyles::texteCourant());
        droite->setAlignment(Qt::AlignRight);
        contenu->addWidget(droite);
        ligne->addWidget(rangeeOrigine);
    }

    colonne->addWidget(texte(QStringLiteral("Mouvements de perte"), QStringLiteral("titreMouvements"), parent,
                             AppTextStyles::sousTitre()));
    for (qsizetype i = 0; i < std::min(r.lignes.size(), lignesAffichees); ++i) {
        const LignePerte& l = r.lignes.at(i);
        QVBoxLayout* interieur = carteSurface(QStringLiteral("carteLignePerte"), parent, colonne);
        QHBoxLayout* ligne = rangee(interieur);
        auto* gauche = new QVBoxLayout;
        const auto nom = pertes.nomsArticles.constFind(l.articleId);
        gauche->addWidget(texte(
            nom != pertes.nomsArticles.constEnd() ? *nom : QStringLiteral("Article supprimé ou non physique"),
            QStringLiteral("nomArticle"), parent, AppTextStyles::sousTitre()));
        const QString quand =
            l.date ? l.date->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
        gauche->addWidget(texte(quand + QStringLiteral(" · ") + libelleOriginePerte(l.origine),
                                QStringLiteral("detail"), parent, AppTextStyles::texteLeger()));
        ligne->addLayout(gauche, 1);
        auto* droite = new QVBoxLayout;
        QLabel* quantite = texte(texteQuantite(l.qte) + QStringLiteral(" u."), QStringLiteral("quantite"),
                                 parent, AppTextStyles::texteCourant());
        quantite->setAlignment(Qt::AlignRight);
        droite->addWidget(quantite);
        if (m_montants) {
            QLabel* valeur = l.prpInconnu
                                 ? texte(QStringLiteral("PRP inconnu"), QStringLiteral("valeur"), parent,
                                         AppTextStyles::texteCourant(), CouleursApp::texte)
                                 : texte(formaterMontant(l.valeurEnc, m_devise), QStringLiteral("valeur"),
                                         parent, AppTextStyles::texteCourant(), CouleursApp::erreur);
            valeur->setAlignment(Qt::AlignRight);
            droite->addWidget(valeur);
        }
        ligne->addLayout(droite);
    }
    if (r.lignes.size() > lignesAffichees)
        colonne->addWidget(texte(QStringLiteral("Résultats limités aux 200 plus récents"),
                                 QStringLiteral("noteLimite"), parent, AppTextStyles::texteLeger()));
}
