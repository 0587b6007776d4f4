/*
 * Shows a shop's inventories as cards, filtered by author, and routes to counting or gaps on a
 * click. lire watches the shop, the permissions and the start-up phase, stores them in members and
 * starts following the shop's rows; afficher then draws the whole body from those members.
 * afficher also runs when the rows change or a collaborator is picked, so it must cope with any
 * combination of them, including rows that have not arrived.
 */
#include "app/presentation/screens/stock/inventaires_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"

namespace
{
QDateTime momentDeTri(const AppInventaire& i)
{
    // Used for sorting only: an inventory without a date falls below those dated after 1 January
    // 2000, while its card simply leaves the date out.
    return i.dateCreation.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

QString dateCourte(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

QString InventairesListScreen::libelleType(const QString& type)
{
    if (type == QLatin1String("complet"))
        return QStringLiteral("Complet");
    if (type == QLatin1String("partiel"))
        return QStringLiteral("Partiel");
    if (type == QLatin1String("sporadique"))
        return QStringLiteral("Sporadique");
    // A type not listed above is shown as stored rather than hidden.
    return type;
}

QRgb InventairesListScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return 0xFFF2B705;
    if (statut == QLatin1String("valide"))
        return 0xFF16A34A;
    if (statut == QLatin1String("annule"))
        return 0xFFDC2626;
    // Near black for a status not listed above. All four values are ARGB with full opacity
    // (leading FF).
    return 0xFF111827;
}

InventairesListScreen::InventairesListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("inventairesListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Inventaires"), this));
    // The callback uses m_selecteur, so it can only run once this assignment is done. An empty uid
    // means no collaborator is chosen, which afficher reads as every author.
    m_selecteur = new SelecteurEmploye(
        conteneur, std::nullopt,
        [this](const std::optional<QString>& uid) {
            m_employeChoisi = uid;
            m_selecteur->definirValeur(uid);
            afficher();
        },
        this);
    m_selecteur->setObjectName(QStringLiteral("selecteurEmploye"));
    colonne->addWidget(m_selecteur);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter = new QPushButton(this);
    m_ajouter->setObjectName(QStringLiteral("boutonNouvelInventaire"));
    m_ajouter->setIcon(iconeApp(QStringLiteral("plus"), Qt::white));
    m_ajouter->setAccessibleName(QStringLiteral("Nouvel inventaire"));
    m_ajouter->setFixedSize(56, 56);
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/inventaires/nouveau"));
    });
    auto* pied = new QHBoxLayout;
    pied->addStretch(1);
    pied->addWidget(m_ajouter);
    colonne->addLayout(pied);
    // Registered last because lire uses m_ajouter and goes on to afficher, which needs m_selecteur
    // and m_zoneCorps.
    partie([this](Lecteur& l) { lire(l); });
}

InventairesListScreen::~InventairesListScreen() = default;

void InventairesListScreen::lire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // Three states: empty while the answer is unknown, then true or false. Only the empty one
    // holds the page back; a refusal restricts the list to the user's own inventories.
    const std::optional<bool> tous =
        permissionStock(l, QStringLiteral("voir_inventaires_tous_employes"), QStringLiteral("inventaire"));
    const std::optional<bool> creation =
        permissionStock(l, QStringLiteral("creer_session_inventaire"), QStringLiteral("inventaire"));
    m_historiqueEnCours = l.watch(coldStartStateProvider).phase == ColdStartPhase::phase3;
    // Read, not watched: a change of user does not by itself run lire again. Without a signed-in
    // user m_uid is empty.
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    m_uid = utilisateur ? utilisateur->uid : QString();
    m_pret = boutique && tous.has_value();
    m_tousVisibles = tous.value_or(false);
    m_ajouter->setVisible(creation.value_or(false));
    // With no shop the earlier rows may still be held in m_inventaires, but m_pret is false and
    // afficher shows the loading page instead of them.
    if (boutique)
        m_inventaires.suivre(*boutique, [this](const QString& id) {
            return conteneur().lire(inventaireRepositoryProvider)->ecouterInventaires(id);
        });
    // Called here as well as from the row callback, because a permission or phase can change while
    // the rows stay the same.
    afficher();
}

void InventairesListScreen::remplacerCorps(QWidget* corps)
{
    if (m_corps) {
        // deleteLater acts only once control returns to the event loop, so the old body is hidden
        // first; otherwise both bodies would share the layout until then. The delay also lets a
        // signal from inside the old body finish.
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zoneCorps->addWidget(corps, 1);
}

void InventairesListScreen::afficher()
{
    m_selecteur->setVisible(m_pret && m_tousVisibles);
    if (!m_pret || !m_inventaires.lignes()) {
        remplacerCorps(pageChargement(this));
        return;
    }
    QList<AppInventaire> gardes;
    for (const AppInventaire& i : *m_inventaires.lignes()) {
        // Whoever may not see everybody's inventories is held to m_uid, even if m_employeChoisi
        // still has a value from before the permission was lost.
        const std::optional<QString> auteur =
            m_tousVisibles ? m_employeChoisi : std::optional<QString>(m_uid);
        if (!auteur || i.auteurId == *auteur)
            gardes.append(i);
    }
    // Newest first; the stable sort keeps inventories with equal dates, and the undated ones among
    // themselves, in the order they were received.
    std::stable_sort(gardes.begin(), gardes.end(), [](const AppInventaire& a, const AppInventaire& b) {
        return momentDeTri(a) > momentDeTri(b);
    });
    if (gardes.isEmpty()) {
        remplacerCorps(pageListeVide(QStringLiteral("Aucun inventaire."), QStringLiteral("aucunInventaire"),
                                     m_historiqueEnCours, this));
        return;
    }
    // A new field on each pass, so a row change or another choice of collaborator starts again
    // with an empty search.
    auto* recherche = new ListSearchField(QStringLiteral("Rechercher un inventaire..."), this);
    recherche->setObjectName(QStringLiteral("rechercheInventaires"));
    remplacerCorps(recherche);
    recherche->definirElements<AppInventaire>(
        gardes,
        [](const AppInventaire& i) -> QString {
            // The status goes in as stored while the type goes in as displayed: a full inventory
            // in progress is searched as "Complet en_cours 05/03/2024".
            return libelleType(i.type) + QLatin1Char(' ') + i.statut + QLatin1Char(' ') +
                   dateCourte(i.dateCreation);
        },
        [this](const QList<AppInventaire>& retenus) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppInventaire& i : retenus)
                colonne->addWidget(carte(i, liste));
            // Takes up the spare height so that a short list stays at the top instead of spreading
            // its cards.
            colonne->addStretch(1);
            return liste;
        });
}

QWidget* InventairesListScreen::carte(const AppInventaire& inventaire, QWidget* parent)
{
    auto* carte = new QPushButton(parent);
    carte->setObjectName(QStringLiteral("carteInventaire"));
    carte->setAccessibleName(inventaire.id);
    carte->setMinimumHeight(64);
    auto* rangee = new QHBoxLayout(carte);
    const QColor couleur(couleurStatut(inventaire.statut));
    auto* icone = new QLabel(carte);
    icone->setPixmap(iconeApp(QStringLiteral("cercle_coche"), couleur).pixmap(24, 24));
    rangee->addWidget(icone);
    auto* textes = new QVBoxLayout;
    auto* type = new QLabel(libelleType(inventaire.type), carte);
    type->setObjectName(QStringLiteral("typeInventaire"));
    textes->addWidget(type);
    if (inventaire.dateCreation) {
        auto* date = new QLabel(dateCourte(inventaire.dateCreation), carte);
        date->setObjectName(QStringLiteral("dateInventaire"));
        textes->addWidget(date);
    }
    rangee->addLayout(textes, 1);
    // replace works in place, hence the copy of the const inventory's status: "en_cours" reads "en
    // cours" on the badge.
    auto* badge = new QLabel(QString(inventaire.statut).replace(QLatin1Char('_'), QLatin1Char(' ')), carte);
    badge->setObjectName(QStringLiteral("badgeStatut"));
    badge->setProperty("couleur", couleur.name());
    // The background is the text colour at alpha 38 out of 255, about 15%. HexArgb is needed to
    // keep that alpha in the name: for "en_cours" the text is #f2b705 and the background
    // #26f2b705.
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
            .arg(couleur.name(),
                 QColor(couleur.red(), couleur.green(), couleur.blue(), 38).name(QColor::HexArgb)));
    rangee->addWidget(badge);
    // Copied for the click handler, since the inventory reference does not outlive this call. With
    // id "42" the route becomes "/inventaires/42/comptage" in progress, and
    // "/inventaires/42/ecarts" for any other status.
    const QString id = inventaire.id;
    const QString route = inventaire.statut == QLatin1String("en_cours")
                              ? QStringLiteral("/inventaires/%1/comptage")
                              : QStringLiteral("/inventaires/%1/ecarts");
    connect(carte, &QPushButton::clicked, this,
            [this, id, route] { conteneur().lire(appRouterProvider)->push(route.arg(id), id); });
    return carte;
}
