#include "app/presentation/screens/reseau/bareme_reseau_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/domain/entities/bareme_reseau.h"
#include "app/presentation/providers/reseau/bareme_reseau_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

const QString nonDefini = QStringLiteral("Non défini");

QString montant(const std::optional<double>& v)
{
    return v ? _formaterNombre(*v) + QStringLiteral(" FCFA") : nonDefini;
}

QString pourcentage(const std::optional<double>& v)
{
    return v ? _formaterNombre(*v) + QStringLiteral(" %") : nonDefini;
}

QString texteFrais(const std::optional<FraisTransfertOvami>& frais)
{
    if (!frais)
        return nonDefini;
    if (frais->type == QLatin1String("pourcentage"))
        return pourcentage(frais->valeur);
    if (frais->type == QLatin1String("montant_fixe"))
        return montant(frais->valeur);
    return nonDefini;
}

QFrame* carte(const QString& nom, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(nom);
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(nom));
    return cadre;
}

void ligne(QVBoxLayout* colonne, const QString& libelle, const QString& valeur, const QString& nom)
{
    auto* rang = new QHBoxLayout;
    QWidget* parent = colonne->parentWidget();
    rang->addWidget(
        texteEcran(libelle, QStringLiteral("libelle_") + nom, AppTextStyles::texteCourant(), parent), 1);
    rang->addWidget(texteEcran(valeur, QStringLiteral("valeur_") + nom,
                               AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), parent));
    colonne->addLayout(rang);
}

// A commission block: its heading, its badge, then the three levels or the unavailability text.
void bloc(QVBoxLayout* colonne,
          const QString& titre,
          const QString& nom,
          const std::optional<SourceBareme>& source,
          const std::array<std::optional<double>, 3>& niveaux,
          QString (*format)(const std::optional<double>&))
{
    QWidget* parent = colonne->parentWidget();
    colonne->addWidget(texteEcran(titre, QStringLiteral("titre_") + nom,
                                  AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), parent));
    QString badge;
    if (source && source->estPays() && source->paysCode)
        badge = QStringLiteral("Pays : ") + *source->paysCode;
    else if (source && source->source == QLatin1String("global"))
        badge = QStringLiteral("Barème global");
    if (!badge.isEmpty()) {
        QLabel* pastille = texteEcran(
            badge, QStringLiteral("badge_") + nom,
            AppTextStyles::texteLeger().avecCouleur(QColor::fromRgb(CouleursApp::primaire)), parent);
        colonne->addWidget(pastille, 0, Qt::AlignLeft);
    }
    if (source && source->estIndisponible()) {
        colonne->addWidget(texteEcran(
            QStringLiteral("Barème indisponible pour le moment. Réessayez plus tard."),
            QStringLiteral("indisponible_") + nom,
            AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), parent));
        return;
    }
    const QStringList libelles = {QStringLiteral("1er niveau de la chaîne"),
                                  QStringLiteral("2e niveau de la chaîne"),
                                  QStringLiteral("3e niveau de la chaîne")};
    for (int i = 0; i < 3; ++i)
        ligne(colonne, libelles.at(i), format(niveaux.at(static_cast<size_t>(i))),
              nom + QStringLiteral("_niveau%1").arg(i + 1));
}

} // namespace

BaremeReseauScreen::BaremeReseauScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("baremeReseauScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Barème en vigueur"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));

    auto* pageErreur = new QWidget(this);
    auto* colonneErreur = new QVBoxLayout(pageErreur);
    colonneErreur->addStretch(1);
    auto* icone = new QLabel(pageErreur);
    icone->setObjectName(QStringLiteral("iconeErreurBareme"));
    icone->setPixmap(
        iconeApp(QStringLiteral("cercle_croix"), QColor::fromRgb(CouleursApp::erreur)).pixmap(48, 48));
    colonneErreur->addWidget(icone, 0, Qt::AlignHCenter);
    colonneErreur->addWidget(texteCentreEcran(
        QStringLiteral("Impossible de charger le barème. Vérifiez votre connexion puis réessayez."),
        QStringLiteral("etatBareme"), pageErreur));
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), pageErreur);
    reessayer->setObjectName(QStringLiteral("reessayerBareme"));
    reessayer->setFlat(true);
    connect(reessayer, &QPushButton::clicked, this,
            [this] { this->conteneur().invalider(baremeReseauProvider); });
    colonneErreur->addWidget(reessayer, 0, Qt::AlignHCenter);
    colonneErreur->addStretch(2);
    m_pages->addWidget(pageErreur);

    partie([this](Lecteur& l) {
        const EtatAsync<BaremeReseau> etat = l.watch(baremeReseauProvider);
        if (etat.aErreur()) {
            m_pages->setCurrentIndex(1);
            return;
        }
        if (!etat.aDonnee() || etat.enChargement()) {
            m_pages->setCurrentIndex(0);
            return;
        }
        if (m_bareme) {
            m_pages->removeWidget(m_bareme);
            m_bareme->deleteLater();
        }
        m_bareme = construireBareme(*etat.valeur());
        m_pages->addWidget(m_bareme);
        m_pages->setCurrentWidget(m_bareme);
    });
}

QString BaremeReseauScreen::_date(const QDateTime& date)
{
    return dateCourte(date.date());
}

QWidget* BaremeReseauScreen::construireBareme(const BaremeReseau& bareme)
{
    const ColonneDefilante page = colonneDefilante(this, 16, 12);
    page.zone->setObjectName(QStringLiteral("defilementBareme"));
    auto* centre = new QWidget(page.contenu);
    page.colonne->addWidget(centre);
    page.colonne->addStretch(1);
    QVBoxLayout* colonne = colonneCentree(centre, 720, 0, 12);
    QWidget* parent = colonne->parentWidget();

    QFrame* intro = carte(QStringLiteral("carteIntro"), parent);
    auto* colonneIntro = new QVBoxLayout(intro);
    colonneIntro->addWidget(
        texteEcran(QStringLiteral("Voici le barème appliqué à la date du jour. Il peut évoluer "
                                  "après préavis (article 28 du contrat). Les commissions "
                                  "dépendent de l'activité réelle des boutiques."),
                   QStringLiteral("introBareme"), AppTextStyles::texteCourant(), intro));
    if (bareme.sourceCommissionCreation || bareme.sourceCommissionRecharge)
        colonneIntro->addWidget(texteEcran(
            QStringLiteral(
                "Les commissions d'une boutique suivent le pays du dealer de niveau 1 de cette boutique. Si "
                "vous êtes de niveau 2 ou 3, ce que vous voyez ici est le barème de votre propre pays, à "
                "titre indicatif."),
            QStringLiteral("noteBareme"), AppTextStyles::texteLeger(), intro));
    colonne->addWidget(intro);

    QFrame* commissions = carte(QStringLiteral("carteCommissions"), parent);
    auto* colonneCommissions = new QVBoxLayout(commissions);
    colonneCommissions->addWidget(texteEcran(QStringLiteral("Commissions"),
                                             QStringLiteral("titreCommissions"), AppTextStyles::sousTitre(),
                                             commissions));
    bloc(colonneCommissions, QStringLiteral("Commission de création d'une boutique parrainée (montant)"),
         QStringLiteral("creation"), bareme.sourceCommissionCreation, bareme.commissionCreation, montant);
    bloc(colonneCommissions, QStringLiteral("Commission sur recharge de Crédit Talvo (pourcentage)"),
         QStringLiteral("recharge"), bareme.sourceCommissionRecharge, bareme.commissionRecharge, pourcentage);
    colonne->addWidget(commissions);

    QFrame* credit = carte(QStringLiteral("carteCredit"), parent);
    auto* colonneCredit = new QVBoxLayout(credit);
    colonneCredit->addWidget(texteEcran(QStringLiteral("Crédit Talvo et Ovami"),
                                        QStringLiteral("titreCredit"), AppTextStyles::sousTitre(), credit));
    ligne(colonneCredit, QStringLiteral("Frais de transfert de Ovami"),
          texteFrais(bareme.fraisTransfertOvami), QStringLiteral("fraisTransfert"));
    colonne->addWidget(credit);

    QLabel* maj = texteEcran(QStringLiteral("Dernière mise à jour : ") +
                                 (bareme.derniereMaj ? _date(*bareme.derniereMaj) : nonDefini),
                             QStringLiteral("derniereMaj"), AppTextStyles::texteLeger(), parent);
    maj->setAlignment(Qt::AlignCenter);
    colonne->addWidget(maj);
    return page.zone;
}
