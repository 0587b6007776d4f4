/*
 * Shows two catalogue pickers in one scrolling column, each with a label that prints the chosen
 * id. The fruit picker is built once with fixed items. The unit picker depends on the active shop,
 * the signed-in user and a permission, so construireChampUnite swaps it whenever one of these
 * changes. The two chosen ids live in the screen, not in the pickers, and mettreAJourSelections
 * copies them to the labels after each choice.
 */
#include "app/presentation/screens/catalogue/catalog_demo_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"

namespace
{
QLabel* texte(const QString& contenu, const StyleTexte& style, QWidget* parent)
{
    auto* label = new QLabel(contenu, parent);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// Fixed ids and labels, so the search can be tried without any shop data.
QList<SearchSelectItem> fruits()
{
    return {{QStringLiteral("1"), QStringLiteral("Pomme")},  {QStringLiteral("2"), QStringLiteral("Banane")},
            {QStringLiteral("3"), QStringLiteral("Orange")}, {QStringLiteral("4"), QStringLiteral("Ananas")},
            {QStringLiteral("5"), QStringLiteral("Mangue")}, {QStringLiteral("6"), QStringLiteral("Papaye")}};
}
} // namespace

CatalogDemoScreen::CatalogDemoScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("catalogDemoScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Démo — Composants catalogue"));
    QWidget* contenu = page.contenu;

    page.colonne->addWidget(
        texte(QStringLiteral("SearchSelectField (liste statique)"), AppTextStyles::sousTitre(), contenu));
    page.colonne->addWidget(
        texte(QStringLiteral("Teste la recherche avec filtrage sur une liste fictive de fruits."),
              AppTextStyles::texteLeger(), contenu));
    m_fruits = new SearchSelectField(QStringLiteral("Choisir un fruit"), contenu);
    m_fruits->setObjectName(QStringLiteral("champFruit"));
    m_fruits->definirItems(fruits());
    m_fruits->definirPlaceholder(QStringLiteral("Rechercher..."));
    // The choice is stored first and then pushed back to the field by mettreAJourSelections, which
    // makes m_fruitId the single source for both the field and the label.
    connect(m_fruits, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_fruitId = id;
        mettreAJourSelections();
    });
    page.colonne->addWidget(m_fruits);

    page.colonne->addWidget(texte(QStringLiteral("ExtensibleCatalogField (catalogue \"unites\")"),
                                  AppTextStyles::sousTitre(), contenu));
    page.colonne->addWidget(texte(QStringLiteral("Teste le vrai catalogue \"unites\" de la boutique active — "
                                                 "recherche + ajout réel dans Firestore."),
                                  AppTextStyles::texteLeger(), contenu));
    // An empty layout holds the place of the unit field. Whatever widget is put in later lands
    // between the note above and the selection labels below.
    m_emplacementUnite = new QVBoxLayout;
    page.colonne->addLayout(m_emplacementUnite);

    m_fruitChoisi = texte({}, AppTextStyles::texteCourant(), contenu);
    m_fruitChoisi->setObjectName(QStringLiteral("fruitChoisi"));
    page.colonne->addWidget(m_fruitChoisi);
    m_uniteChoisie = texte({}, AppTextStyles::texteCourant(), contenu);
    m_uniteChoisie->setObjectName(QStringLiteral("uniteChoisie"));
    page.colonne->addWidget(m_uniteChoisie);
    page.colonne->addStretch(1);

    // Registered after m_fruits and m_emplacementUnite are created, because construireChampUnite
    // uses both.
    partie([this](Lecteur& l) { construireChampUnite(l); });
    // With nothing chosen yet, this first call hides the two labels.
    mettreAJourSelections();
}

// Works out the shop, the author and the right to add, compares them with those of the current
// widget, and replaces that widget if one differs. Without a shop or a user the replacement is a
// plain waiting text.
void CatalogDemoScreen::construireChampUnite(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> etatAuth = l.watch(authStateProvider);
    // A state without data and a signed-out user both end up as no user, and so as the waiting
    // text.
    const std::optional<UtilisateurCloud> utilisateur =
        etatAuth.aDonnee() ? *etatAuth.valeur() : std::optional<UtilisateurCloud>();
    const std::optional<QString> auteur =
        utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    bool ajoutPermis = false;
    // Permissions matter just for the real field, so they are watched once both a shop and a user
    // are known.
    if (boutique && auteur) {
        const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        // Permissions not yet loaded count as an empty map, and a missing profile as no account
        // type.
        ajoutPermis = aLaPermission(QStringLiteral("creer_unite"), QStringLiteral("stock"),
                                    permissions.aDonnee() ? *permissions.valeur() : Carte(),
                                    profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt);
    }
    // Keeping the widget when nothing it depends on has changed preserves a search being typed. On
    // the first pass m_champUnite is null, so the widget gets built; later, a right going from
    // false to true is enough to rebuild it.
    if (m_champUnite && boutique == m_boutiqueChamp && auteur == m_auteurChamp &&
        ajoutPermis == m_ajoutPermisChamp)
        return;
    // Deleting the widget also takes it out of its layout and clears the QPointer; on the first
    // pass it is null and nothing happens.
    delete m_champUnite;
    m_boutiqueChamp = boutique;
    m_auteurChamp = auteur;
    m_ajoutPermisChamp = ajoutPermis;
    // The fruit field's parent is the page content, so the new widget joins the same column.
    QWidget* contenu = m_fruits->parentWidget();
    if (!boutique || !auteur) {
        auto* chargement = texte(QStringLiteral("Chargement..."), AppTextStyles::texteCourant(), contenu);
        chargement->setObjectName(QStringLiteral("chargementUnite"));
        m_champUnite = chargement;
        m_emplacementUnite->addWidget(chargement);
        return;
    }
    auto* champ = new ExtensibleCatalogField(
        conteneur(),
        ParametresChampCatalogue{QStringLiteral("Unité"), *boutique, QStringLiteral("unites"), *auteur,
                                 QStringLiteral("Rechercher ou ajouter..."), ajoutPermis},
        contenu);
    champ->setObjectName(QStringLiteral("champUnite"));
    // Restores the choice after a rebuild, for instance when the right to add has changed.
    champ->definirIdSelectionne(m_uniteId);
    // The connection ends when champ is deleted, so the captured pointer is not used after a swap.
    connect(champ, &SearchSelectField::idChoisi, this, [this, champ](const QString& id) {
        m_uniteId = id;
        champ->definirIdSelectionne(id);
        mettreAJourSelections();
    });
    m_champUnite = champ;
    m_emplacementUnite->addWidget(champ);
}

// Rewrites both labels from the stored ids. An id not yet chosen gives an empty, hidden label, so
// no bare prefix shows.
void CatalogDemoScreen::mettreAJourSelections()
{
    m_fruits->definirIdSelectionne(m_fruitId);
    m_fruitChoisi->setText(m_fruitId ? QStringLiteral("ID fruit sélectionné : ") + *m_fruitId : QString());
    m_fruitChoisi->setVisible(m_fruitId.has_value());
    m_uniteChoisie->setText(m_uniteId ? QStringLiteral("ID unité sélectionnée : ") + *m_uniteId : QString());
    m_uniteChoisie->setVisible(m_uniteId.has_value());
}
