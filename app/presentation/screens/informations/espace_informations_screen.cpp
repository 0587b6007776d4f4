#include "app/presentation/screens/informations/espace_informations_screen.h"

#include <exception>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/current_user_service.h"
#include "app/core/utils/texte/recherche_utils.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/informations/informations_plateforme_providers.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

// One row of the list: a message's card, or the "Formations" heading (no message).
struct LigneInformation {
    QString cle;
    std::optional<AppInformationPlateforme> information;
    QString secteurs; // "Secteurs : ..." of a training, empty when none
    QString modules;
    friend bool operator==(const LigneInformation&, const LigneInformation&) = default;
};

namespace
{

const QString choixTous = QStringLiteral("tous");

QLabel* texte(const QString& nom, const QString& contenu, const StyleTexte& style, QWidget* parent)
{
    auto* etiquette = new QLabel(contenu, parent);
    etiquette->setObjectName(nom);
    etiquette->setWordWrap(true);
    appliquerStyleTexte(etiquette, style);
    return etiquette;
}

QRgb couleurType(const QString& type)
{
    if (type == QStringLiteral("mise_a_jour"))
        return CouleursApp::primaire;
    if (type == QStringLiteral("formation"))
        return 0xFF9333EA;
    return CouleursApp::accent;
}

bool correspond(const AppInformationPlateforme& i, const QString& requete)
{
    return requete.isEmpty() || rechercheUtils::normaliserPourRecherche(i.titre).contains(requete) ||
           rechercheUtils::normaliserPourRecherche(i.contenu).contains(requete);
}

} // namespace

EspaceInformationsScreen::EspaceInformationsScreen(Conteneur& conteneur, bool reseau, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_reseau(reseau)
{
    setObjectName(QStringLiteral("espaceInformationsScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Informations"), this));
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    m_erreur = texte(QStringLiteral("erreurInformations"), QString(), AppTextStyles::texteCourant(), m_pages);
    m_erreur->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_erreur);

    auto* contenu = new QWidget(m_pages);
    auto* disposition = new QVBoxLayout(contenu);
    disposition->setContentsMargins(16, 16, 16, 0);
    m_recherche = new AppTextField(QStringLiteral("Rechercher"), contenu);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->definirIndication(QStringLiteral("Titre ou contenu..."));
    connect(m_recherche->saisie(), &QLineEdit::textChanged, this, [this](const QString& t) {
        m_requete = rechercheUtils::normaliserPourRecherche(t.trimmed());
        afficherListe();
    });
    disposition->addWidget(m_recherche);
    auto* filtres = new QHBoxLayout;
    m_filtreSecteur = new QComboBox(contenu);
    m_filtreSecteur->setObjectName(QStringLiteral("filtreSecteur"));
    m_filtreSecteur->setToolTip(QStringLiteral("Secteur"));
    connect(m_filtreSecteur, &QComboBox::activated, this, [this](int index) {
        const QVariant choix = m_filtreSecteur->itemData(index);
        m_choixSecteur = choix.isValid() ? std::optional(choix.toString()) : std::nullopt;
        afficherListe();
    });
    m_filtreModule = new QComboBox(contenu);
    m_filtreModule->setObjectName(QStringLiteral("filtreModule"));
    m_filtreModule->setToolTip(QStringLiteral("Module"));
    m_filtreModule->addItem(QStringLiteral("Tous"));
    for (const auto& [cle, libelle] : informationsPlateforme::modules())
        m_filtreModule->addItem(libelle, cle);
    connect(m_filtreModule, &QComboBox::activated, this, [this](int index) {
        const QVariant choix = m_filtreModule->itemData(index);
        m_choixModule = choix.isValid() ? std::optional(choix.toString()) : std::nullopt;
        afficherListe();
    });
    filtres->addWidget(texte(QString(), QStringLiteral("Secteur"), AppTextStyles::texteLeger(), contenu));
    filtres->addWidget(m_filtreSecteur, 1);
    filtres->addWidget(texte(QString(), QStringLiteral("Module"), AppTextStyles::texteLeger(), contenu));
    filtres->addWidget(m_filtreModule, 1);
    // The network variant filters no training: neither drop-down would do anything there.
    for (int i = 0; i < filtres->count(); ++i) {
        if (QWidget* w = filtres->itemAt(i)->widget(); w && m_reseau)
            w->hide();
    }
    disposition->addLayout(filtres);
    m_vide = texte(QStringLiteral("aucuneInformation"), QStringLiteral("Aucune information pour le moment."),
                   AppTextStyles::texteCourant(), contenu);
    m_vide->setAlignment(Qt::AlignCenter);
    disposition->addWidget(m_vide, 1);
    m_modele = new ModeleListe<LigneInformation>([](const LigneInformation& l) { return l.cle; },
                                                 [](const LigneInformation& l, int role) {
                                                     return role == Qt::DisplayRole && l.information
                                                                ? QVariant(l.information->titre)
                                                                : QVariant();
                                                 },
                                                 this);
    m_liste = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeInformations"));
    m_liste->setModel(m_modele);
    disposition->addWidget(m_liste, 1);
    m_pages->addWidget(contenu);

    remplirSecteurs();
    partie([this](Lecteur& l) { construire(l); });
    QTimer::singleShot(0, this, [this] {
        lancerDetache(marquerLues(), this);
        lancerDetache(lireSecteurBoutique(), this);
    });
}

EspaceInformationsScreen::~EspaceInformationsScreen() = default;

void EspaceInformationsScreen::construire(Lecteur& l)
{
    const auto profil = l.watch(currentUserProfileProvider);
    const auto annonces = l.watch(informationsActivesProvider);
    const auto formations = l.watch(formationsActivesProvider);
    const auto secteurs = l.watch(secteursActiviteProvider);
    const std::exception_ptr erreur = profil.aErreur()       ? profil.exception()
                                      : annonces.aErreur()   ? annonces.exception()
                                      : formations.aErreur() ? formations.exception()
                                                             : std::exception_ptr();
    if (erreur) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(erreur));
        m_pages->setCurrentIndex(1);
        return;
    }
    const std::optional<AppUserProfile> p = profilCourant(profil);
    if (!annonces.valeur() || !formations.valeur() || !p) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_audience = p->audiencePublicCible();
    m_annonces = *annonces.valeur();
    m_formations = *formations.valeur();
    if (secteurs.valeur() && *secteurs.valeur() != m_secteurs) {
        m_secteurs = *secteurs.valeur();
        remplirSecteurs();
    }
    afficherListe();
    m_pages->setCurrentIndex(2);
}

void EspaceInformationsScreen::remplirSecteurs()
{
    m_filtreSecteur->clear();
    m_filtreSecteur->addItem(QStringLiteral("Ma boutique"));
    m_filtreSecteur->addItem(QStringLiteral("Tous les secteurs"), choixTous);
    for (const AppSecteurActivite& s : m_secteurs)
        m_filtreSecteur->addItem(s.nom, s.id);
    const int index = m_choixSecteur ? m_filtreSecteur->findData(*m_choixSecteur) : 0;
    if (index < 0)
        m_choixSecteur.reset();
    m_filtreSecteur->setCurrentIndex(qMax(0, index));
}

bool EspaceInformationsScreen::passeFiltreFormation(const AppInformationPlateforme& formation) const
{
    if (m_reseau)
        return true;
    const std::optional<QString> cherche =
        m_choixSecteur == choixTous ? std::nullopt : (m_choixSecteur ? m_choixSecteur : m_secteurBoutique);
    const bool secteur = formation.secteursActiviteIds.isEmpty() || !cherche ||
                         formation.secteursActiviteIds.contains(*cherche);
    const bool module = !m_choixModule || formation.modulesConcernes.isEmpty() ||
                        formation.modulesConcernes.contains(*m_choixModule);
    return secteur && module;
}

void EspaceInformationsScreen::afficherListe()
{
    QList<LigneInformation> lignes;
    for (const AppInformationPlateforme& a : m_annonces) {
        if (a.visiblePour(m_audience) && correspond(a, m_requete))
            lignes.append({QStringLiteral("information_") + a.id, a, {}, {}});
    }
    QList<LigneInformation> formations;
    for (const AppInformationPlateforme& f : m_formations) {
        if (!f.visiblePour(m_audience) || !passeFiltreFormation(f) || !correspond(f, m_requete))
            continue;
        QStringList secteurs;
        for (const QString& id : f.secteursActiviteIds) {
            const auto it = std::find_if(m_secteurs.cbegin(), m_secteurs.cend(),
                                         [&id](const AppSecteurActivite& s) { return s.id == id; });
            secteurs.append(it != m_secteurs.cend() ? it->nom : id);
        }
        QStringList modules;
        for (const QString& cle : f.modulesConcernes)
            modules.append(informationsPlateforme::libelle(informationsPlateforme::modules(), cle));
        formations.append(
            {QStringLiteral("information_") + f.id, f,
             secteurs.isEmpty() ? QString()
                                : QStringLiteral("Secteurs : ") + secteurs.join(QStringLiteral(", ")),
             modules.isEmpty() ? QString()
                               : QStringLiteral("Modules : ") + modules.join(QStringLiteral(", "))});
    }
    if (!formations.isEmpty()) {
        lignes.append({QStringLiteral("titreFormations"), std::nullopt, {}, {}});
        lignes.append(formations);
    }
    m_modele->remplacer(lignes);
    m_vide->setVisible(lignes.isEmpty());
    m_liste->setVisible(!lignes.isEmpty());
}

QWidget* EspaceInformationsScreen::carte(const LigneInformation& ligne, QWidget* parent)
{
    if (!ligne.information) {
        auto* titre = texte(ligne.cle, QStringLiteral("Formations"), AppTextStyles::titre(), parent);
        titre->setWordWrap(false);
        return titre;
    }
    const AppInformationPlateforme& i = *ligne.information;
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(ligne.cle);
    cadre->setAttribute(Qt::WA_StyledBackground);
    cadre->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(ligne.cle));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    auto* entete = new QHBoxLayout;
    QColor couleur(couleurType(i.type));
    QColor fond = couleur;
    fond.setAlphaF(0.15f);
    auto* puce = new QLabel(
        informationsPlateforme::libelle(
            informationsPlateforme::types(),
            i.type == QStringLiteral("mise_a_jour") || i.estFormation() ? i.type : QStringLiteral("annonce")),
        cadre);
    puce->setObjectName(QStringLiteral("type"));
    puce->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px;"
                       " font-weight: 600; }")
            .arg(couleur.name(), fond.name(QColor::HexArgb)));
    entete->addWidget(puce);
    entete->addStretch(1);
    if (i.datePublication)
        entete->addWidget(texte(QStringLiteral("date"),
                                i.datePublication->toString(QStringLiteral("dd/MM/yyyy")),
                                AppTextStyles::texteLeger(), cadre));
    colonne->addLayout(entete);
    colonne->addWidget(texte(QStringLiteral("titre"), i.titre,
                             AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    colonne->addWidget(texte(QStringLiteral("contenu"), i.contenu, AppTextStyles::texteCourant(), cadre));
    if (i.estFormation() && !ligne.secteurs.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("secteurs"), ligne.secteurs, AppTextStyles::texteLeger(), cadre));
    if (i.estFormation() && !ligne.modules.isEmpty())
        colonne->addWidget(
            texte(QStringLiteral("modules"), ligne.modules, AppTextStyles::texteLeger(), cadre));
    if (i.lienExterne && !i.lienExterne->isEmpty()) {
        const QString lien = *i.lienExterne;
        auto* bouton = new SecondaryButton(
            QStringLiteral("Ouvrir le lien"), [this, lien] { ouvrirLienExterne(lien); }, cadre);
        bouton->setObjectName(QStringLiteral("ouvrirLien"));
        bouton->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::secondaire)));
        colonne->addWidget(bouton, 0, Qt::AlignLeft);
    }
    return cadre;
}

void EspaceInformationsScreen::ouvrirLienExterne(const QString& texteLien)
{
    const QUrl adresse(texteLien, QUrl::StrictMode);
    if (!adresse.isValid())
        return;
    if (!ouvrirLien(adresse))
        afficherMessage(this, QStringLiteral("Impossible d'ouvrir ce lien."), BarreMessage::Genre::Erreur,
                        4000);
}

QCoro::Task<> EspaceInformationsScreen::marquerLues()
{
    QPointer<EspaceInformationsScreen> moi(this);
    try {
        const std::optional<AppUserProfile> profil =
            co_await conteneur().attendre(currentUserProfileProvider);
        if (!moi || !profil)
            co_return;
        const auto service = conteneur().lire(currentUserServiceProvider);
        co_await service->marquerInformationsLues(*profil);
    } catch (const std::exception&) {
        // Ignored: the bell keeps its count.
    }
}

QCoro::Task<> EspaceInformationsScreen::lireSecteurBoutique()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<EspaceInformationsScreen> moi(this);
    BaseDocuments* base = conteneur().lire(firestoreProvider);
    std::optional<QString> secteur;
    try {
        const RefDocument fiche = base->document(QStringLiteral("boutiques/") + *boutique);
        const InstantaneDocument document = co_await base->lire(fiche);
        const Valeur valeur = document.donnees().valeur(QStringLiteral("secteur_id"));
        if (valeur.estTexte())
            secteur = valeur.versTexte();
    } catch (const std::exception&) {
        // The shop's sector stays none: "Ma boutique" then filters nothing.
    }
    if (!moi)
        co_return;
    m_secteurBoutique = secteur;
    afficherListe();
}
