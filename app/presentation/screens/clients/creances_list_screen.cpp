/*
 * Lists the clients who owe the shop money, largest receivable first, with a search by name, first
 * name and phone. The base class receives the texts, names and permission in the constructor;
 * construire() then supplies the data once access is settled. It sorts the clients and hands them
 * to the search field along with two functions: one gives the text to search in, the other builds
 * the list widget for the clients retained. A click on a row opens that client's receivable page
 * through the router.
 */
#include "app/presentation/screens/clients/creances_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/clients/creances_providers.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"

namespace
{
// Labels let mouse events through, so a click on the name or the amount still presses the row's
// button.
QLabel* libelle(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(l, style);
    return l;
}

// The wallet in red, the name and phone, and on the right the receivable in bold red.
QPushButton* ligneCreance(const AppClient& c, int decimales, QWidget* parent)
{
    auto* ligne = new BoutonCarte(parent);
    ligne->setObjectName(QStringLiteral("ligneCreance"));
    ligne->setAccessibleName(c.id);
    ligne->setCursor(Qt::PointingHandCursor);
    // The selector names the object set above, which limits the background and border to the
    // button and leaves its child labels alone.
    ligne->setStyleSheet(
        QStringLiteral("QPushButton#ligneCreance { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(ligne);
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    icone->setPixmap(iconeApp(QStringLiteral("portefeuille"), QColor(CouleursApp::erreur)).pixmap(26, 26));
    disposition->addWidget(icone);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    colonne->addWidget(libelle(c.nom, QStringLiteral("nomClient"),
                               AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
    // A phone that is absent or empty adds no label, so the row has no blank line.
    if (c.telephone && !c.telephone->isEmpty())
        colonne->addWidget(
            libelle(*c.telephone, QStringLiteral("telephoneClient"), AppTextStyles::texteLeger(), ligne));
    disposition->addLayout(colonne, 1);
    QLabel* solde = libelle(texteMontantArrondi(MontantMineur(c.soldeCreanceEnc, decimales)),
                            QStringLiteral("soldeCreance"), AppTextStyles::texteCourant(), ligne);
    // Applied after libelle() has set the common text style, to give the amount its own colour and
    // weight.
    solde->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    disposition->addWidget(solde);
    return ligne;
}
} // namespace

CreancesListScreen::CreancesListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("creancesListScreen"),
                          .titre = QStringLiteral("Créances en cours"),
                          .module = QStringLiteral("clients"),
                          .permissionVoir = QStringLiteral("voir_solde_creance"),
                          .vide = QStringLiteral("Aucune créance en cours."),
                          .nomVide = QStringLiteral("aucuneCreance"),
                          .invite = QStringLiteral("Rechercher un client..."),
                          .nomRecherche = QStringLiteral("rechercheCreances")},
                         parent)
{
    partie([this](Lecteur& l) { construire(l); });
}

CreancesListScreen::~CreancesListScreen() = default;

void CreancesListScreen::construire(Lecteur& l)
{
    // Without access there is no shop id to build on, so the method stops before watching the
    // clients.
    const std::optional<Acces> acces = lireAcces(l);
    if (!acces)
        return;
    // Until the currency's decimals are known, amounts are built with 0 decimals; the same value
    // serves the sort and the rows.
    const int decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur().value_or(0);
    QList<AppClient> clients =
        l.watch(clientsAvecCreanceProvider(acces->boutique)).valeur().value_or(QList<AppClient>{});
    // Stable, so clients owing the same amount keep the order in which the provider gave them.
    std::stable_sort(clients.begin(), clients.end(), [decimales](const AppClient& a, const AppClient& b) {
        return MontantMineur(a.soldeCreanceEnc, decimales) > MontantMineur(b.soldeCreanceEnc, decimales);
    });
    // No field means there is nowhere to put the list, so the method stops here.
    ListSearchField* recherche = recherchePour(std::optional(clients), acces->boutique);
    if (!recherche)
        return;
    recherche->definirElements<AppClient>(
        clients,
        [](const AppClient& c) {
            // Missing parts become empty strings but keep their separator: name "Bora", no first
            // name and phone "0102" give "Bora  0102", with two spaces.
            return QStringList{c.nom, c.prenom.value_or(QString()), c.telephone.value_or(QString())}.join(
                QLatin1Char(' '));
        },
        [this, decimales](const QList<AppClient>& retenus) -> QWidget* {
            // The model identifies a client by its id and answers the display role with the name;
            // the visible row comes from the card function given to the view below.
            auto* modele =
                new ModeleListe<AppClient>([](const AppClient& c) { return c.id; },
                                           [](const AppClient& c, int role) {
                                               return role == Qt::DisplayRole ? QVariant(c.nom) : QVariant();
                                           });
            modele->remplacer(retenus);
            auto* liste = new VueListeCartes(
                nullptr, [this, modele, decimales](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    // This reference points into the model, so the id is copied before the click
                    // handler captures it.
                    const AppClient& c = modele->ligne(index.row());
                    QPushButton* ligne = ligneCreance(c, decimales, parent);
                    const QString id = c.id;
                    connect(ligne, &QPushButton::clicked, this, [this, id] {
                        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/creances/") + id);
                    });
                    return ligne;
                });
            liste->setObjectName(QStringLiteral("listeCreances"));
            // setModel() does not take ownership. As a child of the list, the model lives as long
            // as the card function that uses it and is deleted with the list, so a new search
            // result leaves no old model behind.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}
