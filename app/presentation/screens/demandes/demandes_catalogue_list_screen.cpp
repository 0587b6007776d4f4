#include "app/presentation/screens/demandes/demandes_catalogue_list_screen.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/demandes/demande_statut_badge.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

QLabel* texte(const QString& nom, const QString& contenu, QWidget* parent, const StyleTexte& style)
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setObjectName(nom);
    etiquette->setWordWrap(true);
    etiquette->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QLabel* icone(QStyle::StandardPixmap pixmap, QWidget* parent)
{
    auto* etiquette = new QLabel(parent);
    etiquette->setPixmap(parent->style()->standardIcon(pixmap).pixmap(40, 40));
    etiquette->setAlignment(Qt::AlignCenter);
    return etiquette;
}

// A page of centred lines, with an optional button below.
QWidget*
pageMessage(QWidget* parent, QStyle::StandardPixmap pixmap, const QList<QLabel*>& lignes, QWidget* bouton)
{
    auto* page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    colonne->addStretch(1);
    colonne->addWidget(icone(pixmap, page));
    for (QLabel* ligne : lignes) {
        ligne->setParent(page);
        colonne->addWidget(ligne);
    }
    if (bouton) {
        bouton->setParent(page);
        colonne->addWidget(bouton, 0, Qt::AlignHCenter);
    }
    colonne->addStretch(2);
    return page;
}

// A card that opens its request on a click.
class CarteDemande final : public QFrame
{
public:
    CarteDemande(std::function<void()> ouvrir, QWidget* parent)
        : QFrame(parent)
        , m_ouvrir(std::move(ouvrir))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override
    {
        if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
            m_ouvrir();
    }

private:
    std::function<void()> m_ouvrir;
};

bool estReferenceExacte(const QString& texte)
{
    static const QRegularExpression reference(QStringLiteral("^[A-Za-z0-9]{6}$"));
    return reference.match(texte).hasMatch();
}

QString texteArticles(const AppDemandeCatalogue& d)
{
    const qint64 n = d.nombreArticles();
    return QString::number(n) + (n >= 2 ? QStringLiteral(" articles") : QStringLiteral(" article"));
}

} // namespace

DemandesCatalogueListScreen::DemandesCatalogueListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("demandesCatalogueListScreen"));
    AppTheme::fondEcran(*this);
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(8);

    auto* barre = new BarreApplication(QStringLiteral("Demandes du catalogue"), this);
    auto* actualiser = new QToolButton(barre);
    actualiser->setObjectName(QStringLiteral("actualiserDemandes"));
    actualiser->setIcon(iconeApp(QStringLiteral("actualiser"), Qt::white));
    actualiser->setToolTip(QStringLiteral("Actualiser (F5)"));
    actualiser->setAutoRaise(true);
    barre->layout()->addWidget(actualiser);
    connect(actualiser, &QToolButton::clicked, this, [this] { lancerDetache(charger(true), this); });
    auto* raccourci = new QShortcut(QKeySequence::Refresh, this);
    connect(raccourci, &QShortcut::activated, this, [this] { lancerDetache(charger(true), this); });
    m_colonne->addWidget(barre);

    auto* haut = new QWidget(this);
    auto* colonneHaut = new QVBoxLayout(haut);
    colonneHaut->setContentsMargins(16, 8, 16, 0);
    m_recherche = new QLineEdit(haut);
    m_recherche->setObjectName(QStringLiteral("rechercheDemandes"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher par nom ou référence"));
    m_recherche->addAction(iconeApp(QStringLiteral("recherche"), QColor(0x6B7280)),
                           QLineEdit::LeadingPosition);
    m_recherche->setClearButtonEnabled(true);
    connect(m_recherche, &QLineEdit::textEdited, this, &DemandesCatalogueListScreen::rechercheChangee);
    connect(m_recherche, &QLineEdit::returnPressed, this,
            [this] { lancerDetache(chercherReference(), this); });
    colonneHaut->addWidget(m_recherche);
    m_puces = new QHBoxLayout;
    m_puces->setSpacing(8);
    colonneHaut->addLayout(m_puces);
    m_indication =
        new QLabel(QStringLiteral("La recherche porte sur les demandes déjà affichées. Pour une référence "
                                  "exacte (6 caractères), appuyez sur Entrée."),
                   haut);
    m_indication->setObjectName(QStringLiteral("indicationRecherche"));
    m_indication->setWordWrap(true);
    appliquerStyleTexte(m_indication, AppTextStyles::texteLeger());
    m_indication->hide();
    colonneHaut->addWidget(m_indication);
    m_colonne->addWidget(haut);

    m_modele = new ModeleListe<AppDemandeCatalogue>([](const AppDemandeCatalogue& d) { return d.id; },
                                                    [](const AppDemandeCatalogue& d, int role) {
                                                        return role == Qt::DisplayRole ? QVariant(d.reference)
                                                                                       : QVariant();
                                                    },
                                                    this);
    m_modifications =
        conteneur.ecouter(demandesModifieesProvider, [this](int) { lancerDetache(charger(true), this); });
    afficher();
    QTimer::singleShot(0, this, [this] { lancerDetache(charger(true), this); });
}

DemandesCatalogueListScreen::~DemandesCatalogueListScreen() = default;

QList<AppDemandeCatalogue> DemandesCatalogueListScreen::demandesAffichees() const
{
    const QString cle = DemandeFormats::normaliser(m_texteRecherche.trimmed());
    QList<AppDemandeCatalogue> affichees;
    for (const AppDemandeCatalogue& d : m_chargees)
        if (cle.isEmpty() || DemandeFormats::normaliser(d.nomVisiteur).contains(cle) ||
            DemandeFormats::normaliser(d.reference).contains(cle))
            affichees.append(d);
    if (m_trouvee && (!m_filtre || m_trouvee->statut == *m_filtre) &&
        std::none_of(affichees.begin(), affichees.end(),
                     [&](const auto& d) { return d.id == m_trouvee->id; }))
        affichees.prepend(*m_trouvee);
    return affichees;
}

QCoro::Task<> DemandesCatalogueListScreen::charger(bool depuisDebut)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique || m_chargement)
        co_return;
    m_chargement = true;
    m_erreur.reset();
    if (depuisDebut) {
        m_chargees.clear();
        m_curseur.reset();
        m_trouvee.reset();
    }
    afficher();
    QPointer<DemandesCatalogueListScreen> moi(this);
    const auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
    std::optional<PageDemandes> page;
    std::optional<QString> erreur;
    // The arguments are built before the await: GCC 12 destroys a temporary of a co_await expression twice.
    std::optional<InstantaneDocument> curseur;
    if (!depuisDebut)
        curseur = m_curseur;
    QCoro::Task<PageDemandes> lecture = depot->lirePage(*boutique, std::move(curseur), m_filtre);
    try {
        page = co_await std::move(lecture);
    } catch (const Erreur& e) {
        erreur = e.message();
    }
    if (!moi)
        co_return;
    m_chargement = false;
    if (page) {
        m_chargees.append(page->demandes);
        if (page->dernier)
            m_curseur = page->dernier;
        m_plusPossible = page->plusPossible;
    } else {
        m_erreur = erreur;
    }
    afficher();
}

QCoro::Task<> DemandesCatalogueListScreen::chercherReference()
{
    const QString reference = m_recherche->text().trimmed();
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique || !estReferenceExacte(reference))
        co_return;
    if (std::any_of(m_chargees.begin(), m_chargees.end(),
                    [&](const auto& d) { return d.reference.compare(reference, Qt::CaseInsensitive) == 0; }))
        co_return;
    QPointer<DemandesCatalogueListScreen> moi(this);
    const auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
    try {
        QCoro::Task<std::optional<AppDemandeCatalogue>> recherche =
            depot->chercherParReference(*boutique, reference);
        std::optional<AppDemandeCatalogue> trouvee = co_await std::move(recherche);
        if (!moi)
            co_return;
        m_trouvee = std::move(trouvee);
    } catch (const Erreur& e) {
        if (!moi)
            co_return;
        m_erreur = e.message();
    }
    afficher();
}

void DemandesCatalogueListScreen::choisirFiltre(std::optional<QString> statut)
{
    if (statut == m_filtre)
        return;
    m_filtre = std::move(statut);
    lancerDetache(charger(true), this);
}

void DemandesCatalogueListScreen::rechercheChangee(const QString& texte)
{
    m_texteRecherche = texte;
    m_trouvee.reset();
    afficher();
}

void DemandesCatalogueListScreen::afficher()
{
    viderDisposition(m_puces);
    QList<std::optional<QString>> filtres{std::nullopt};
    for (const QString& s : StatutDemande::tous())
        filtres.append(s);
    for (const std::optional<QString>& f : filtres) {
        auto* puce = new QPushButton(f ? StatutDemande::libelle(*f) : QStringLiteral("Toutes"), this);
        puce->setObjectName(QStringLiteral("filtre_") + f.value_or(QStringLiteral("toutes")));
        puce->setCheckable(true);
        puce->setChecked(f == m_filtre);
        puce->setCursor(Qt::PointingHandCursor);
        puce->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid #1E3A8A; border-radius: 14px; padding: 4px 12px; "
                           "background: white; color: #1E3A8A; } "
                           "QPushButton:checked { background: #1E3A8A; color: white; }"));
        connect(puce, &QPushButton::clicked, this, [this, f] {
            afficher();
            choisirFiltre(f);
        });
        m_puces->addWidget(puce);
    }
    m_puces->addStretch(1);
    m_indication->setVisible(!m_texteRecherche.trimmed().isEmpty());

    const QList<AppDemandeCatalogue> affichees = demandesAffichees();
    if (!affichees.isEmpty()) {
        m_modele->remplacer(affichees);
        if (!m_liste) {
            auto* zone = new QWidget(this);
            auto* colonne = new QVBoxLayout(zone);
            colonne->setContentsMargins(0, 0, 0, 8);
            auto* liste = new VueListeCartes(zone, [this](const QModelIndex& index, QWidget* parent) {
                return carte(m_modele->ligne(index.row()), parent);
            });
            liste->setObjectName(QStringLiteral("listeDemandes"));
            liste->setModel(m_modele);
            connect(liste, &QListView::activated, this,
                    [this](const QModelIndex& index) { ouvrir(m_modele->ligne(index.row()).id); });
            colonne->addWidget(liste, 1);
            remplacerCorpsEcran(m_corps, zone, m_colonne);
            m_liste = liste;
        } else {
            m_liste->reconstruireTout();
        }
        QWidget* zone = m_corps;
        if (m_pied)
            m_pied->deleteLater();
        m_pied = pied(zone);
        static_cast<QVBoxLayout*>(zone->layout())->addWidget(m_pied);
        return;
    }
    m_liste.clear();
    m_pied.clear();
    m_modele->remplacer({});
    remplacerCorpsEcran(m_corps, corps(), m_colonne);
}

QWidget* DemandesCatalogueListScreen::corps()
{
    if (m_chargement && m_chargees.isEmpty())
        return pageChargement(this);
    if (m_erreur && m_chargees.isEmpty()) {
        auto* reessayer =
            new PrimaryButton(QStringLiteral("Réessayer"), [this] { lancerDetache(charger(true), this); });
        reessayer->setObjectName(QStringLiteral("reessayer"));
        return pageMessage(
            this, QStyle::SP_MessageBoxWarning,
            {texte(QStringLiteral("erreurDemandes"), *m_erreur, this, AppTextStyles::texteCourant())},
            reessayer);
    }
    if (m_chargees.isEmpty() && m_texteRecherche.trimmed().isEmpty()) {
        if (m_filtre)
            return pageMessage(
                this, QStyle::SP_DirIcon,
                {texte(QStringLiteral("aucuneDemande"), QStringLiteral("Aucune demande avec ce statut."),
                       this, AppTextStyles::sousTitre())},
                nullptr);
        return pageMessage(
            this, QStyle::SP_DirIcon,
            {texte(QStringLiteral("aucuneDemande"), QStringLiteral("Aucune demande pour l'instant."), this,
                   AppTextStyles::sousTitre()),
             texte(QStringLiteral("explicationDemandes"),
                   QStringLiteral("Les demandes envoyées depuis votre catalogue public apparaîtront ici."),
                   this, AppTextStyles::texteLeger())},
            nullptr);
    }
    QWidget* plus = nullptr;
    if (m_plusPossible) {
        plus = new SecondaryButton(QStringLiteral("Charger plus de demandes"),
                                   [this] { lancerDetache(charger(false), this); });
        plus->setObjectName(QStringLiteral("chargerPlusDemandes"));
    }
    return pageMessage(
        this, QStyle::SP_DirIcon,
        {texte(QStringLiteral("aucunResultat"), QStringLiteral("Aucun résultat dans les demandes affichées."),
               this, AppTextStyles::sousTitre())},
        plus);
}

QWidget* DemandesCatalogueListScreen::pied(QWidget* parent)
{
    auto* pied = new QWidget(parent);
    pied->setObjectName(QStringLiteral("piedDemandes"));
    auto* ligne = new QHBoxLayout(pied);
    ligne->setContentsMargins(16, 0, 16, 0);
    if (m_erreur) {
        QLabel* erreur = texte(QStringLiteral("erreurPied"), *m_erreur, pied, AppTextStyles::texteCourant());
        erreur->setStyleSheet(QStringLiteral("color: #DC2626;"));
        ligne->addWidget(erreur, 1);
    } else if (m_plusPossible && m_chargement) {
        ligne->addWidget(indicateurProgression(pied, QStringLiteral("chargementPlus")), 0, Qt::AlignHCenter);
    } else if (m_plusPossible) {
        auto* plus = new SecondaryButton(
            QStringLiteral("Charger plus"), [this] { lancerDetache(charger(false), this); }, pied);
        plus->setObjectName(QStringLiteral("chargerPlus"));
        ligne->addWidget(plus, 0, Qt::AlignHCenter);
    }
    return pied;
}

QWidget* DemandesCatalogueListScreen::carte(const AppDemandeCatalogue& demande, QWidget* parent)
{
    const QString id = demande.id;
    auto* cadre = new CarteDemande([this, id] { ouvrir(id); }, parent);
    cadre->setObjectName(QStringLiteral("demande_") + demande.id);
    cadre->setCursor(Qt::PointingHandCursor);
    cadre->setStyleSheet(
        QStringLiteral("QFrame#demande_%1 { background: white; border-radius: 8px; }").arg(demande.id));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(4);
    auto* entete = new QHBoxLayout;
    const QString nom = demande.estAnonymisee() ? QStringLiteral("Demande anonymisée") : demande.nomVisiteur;
    auto* titre = new QLabel(cadre);
    titre->setObjectName(QStringLiteral("titreDemande"));
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    const QString complet = demande.reference + QStringLiteral(" · ") + nom;
    titre->setText(titre->fontMetrics().elidedText(complet, Qt::ElideRight, 520));
    titre->setToolTip(complet);
    entete->addWidget(titre, 1);
    entete->addWidget(new DemandeStatutBadge(demande.statut, cadre));
    colonne->addLayout(entete);
    const auto ligne = [&](const QString& nomLigne, const QString& contenu) {
        auto* etiquette = new QLabel(contenu, cadre);
        etiquette->setObjectName(nomLigne);
        appliquerStyleTexte(etiquette, AppTextStyles::texteCourant());
        colonne->addWidget(etiquette);
    };
    ligne(QStringLiteral("articlesDemande"),
          texteArticles(demande) + QStringLiteral(" · ") +
              DemandeFormats::montant(demande.deviseCode, demande.totalIndicatif));
    ligne(QStringLiteral("dateSouhaitee"),
          demande.dateHeureSouhaitee
              ? QStringLiteral("Souhaité le ") + DemandeFormats::dateHeure(*demande.dateHeureSouhaitee)
              : QStringLiteral("Date souhaitée : non précisée"));
    ligne(QStringLiteral("ancienneteDemande"),
          DemandeFormats::anciennete(demande.dateCreation,
                                     conteneur().lire(horlogeProvider)->maintenantDateTime()));
    return cadre;
}

void DemandesCatalogueListScreen::ouvrir(const QString& demandeId)
{
    conteneur().lire(appRouterProvider)->push(QStringLiteral("/demandes-catalogue/") + demandeId);
}
