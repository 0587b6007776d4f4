/*
 * Lists the suppliers with a balance above zero, largest first, and opens a supplier's debt page
 * when its row is clicked. construire reads the access, the currency decimals and the suppliers,
 * then filters and sorts them. The result goes to a search field together with a function that
 * turns the suppliers it retains into a list view. Rows are drawn by ligneDette, while the click
 * is connected where the router can be reached.
 */
#include "app/presentation/screens/achats/dettes_fournisseurs_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"

namespace
{
// The supplier's name and, on the right, its balance in bold red; the click is the caller's.
QPushButton* ligneDette(const AppFournisseur& f, int decimales, QWidget* parent)
{
    auto* ligne = new BoutonCarte(parent);
    ligne->setObjectName(QStringLiteral("ligneDette"));
    // Every row has the same object name; the accessible name holds the supplier's id and so
    // differs from row to row.
    ligne->setAccessibleName(f.id);
    ligne->setCursor(Qt::PointingHandCursor);
    ligne->setStyleSheet(
        QStringLiteral("QPushButton#ligneDette { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(12, 12, 12, 12);
    auto* nom = new QLabel(f.raisonSociale, ligne);
    nom->setObjectName(QStringLiteral("nomFournisseur"));
    // The labels lie on top of the button. Letting the mouse pass through them makes the whole
    // row, texts included, react as one button.
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    disposition->addWidget(nom, 1);
    auto* solde = new QLabel(texteMontantArrondi(MontantMineur(f.soldeDetteEnc, decimales)), ligne);
    solde->setObjectName(QStringLiteral("soldeDette"));
    solde->setAttribute(Qt::WA_TransparentForMouseEvents);
    solde->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    disposition->addWidget(solde);
    return ligne;
}
} // namespace

DettesFournisseursListScreen::DettesFournisseursListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("dettesFournisseursListScreen"),
                          .titre = QStringLiteral("Dettes fournisseurs"),
                          .module = QStringLiteral("achats_fournisseurs"),
                          .permissionVoir = QStringLiteral("voir_fournisseurs"),
                          .vide = QStringLiteral("Aucune dette fournisseur en cours."),
                          .nomVide = QStringLiteral("aucuneDette"),
                          .invite = QStringLiteral("Rechercher un fournisseur..."),
                          .nomRecherche = QStringLiteral("rechercheDettes")},
                         parent)
{
    partie([this](Lecteur& l) { construire(l); });
}

DettesFournisseursListScreen::~DettesFournisseursListScreen() = default;

void DettesFournisseursListScreen::construire(Lecteur& l)
{
    const std::optional<Acces> acces = lireAcces(l);
    // Without access data there is no shop id to query with, so this pass ends before the
    // suppliers are read.
    if (!acces)
        return;
    const std::optional<int> decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur();
    // Absent means that the decimals are not known yet, whereas an empty list means that no
    // supplier is owed anything. recherchePour receives this difference, so the two must not be
    // merged.
    std::optional<QList<AppFournisseur>> endettes;
    if (decimales) {
        const auto solde = [d = *decimales](const AppFournisseur& f) {
            return MontantMineur(f.soldeDetteEnc, d);
        };
        endettes.emplace();
        // Zero and negative balances are left out. value_or returns a list by value, so the range
        // stays alive for the whole loop.
        for (const AppFournisseur& f : l.watch(fournisseursBoutiqueProvider(acces->boutique))
                                           .valeur()
                                           .value_or(QList<AppFournisseur>{}))
            if (solde(f).estPositif())
                endettes->append(f);
        // Balances of 500, 2000 and 500 come out as 2000, 500, 500, with the two equal ones in the
        // order the provider gave them.
        std::stable_sort(
            endettes->begin(), endettes->end(),
            [&solde](const AppFournisseur& a, const AppFournisseur& b) { return solde(a) > solde(b); });
    }
    // The code below dereferences endettes and decimales without a check. It relies on a non-null
    // field meaning that endettes has a value, which in turn means that decimales has one.
    ListSearchField* recherche = recherchePour(endettes, acces->boutique);
    if (!recherche)
        return;
    // The first function gives the text to search in, the second builds the view for the suppliers
    // retained. The second captures the decimals by value because the locals of construire are
    // gone once it returns.
    recherche->definirElements<AppFournisseur>(
        *endettes, [](const AppFournisseur& f) { return f.raisonSociale; },
        [this, d = *decimales](const QList<AppFournisseur>& retenus) -> QWidget* {
            auto* modele = new ModeleListe<AppFournisseur>([](const AppFournisseur& f) { return f.id; },
                                                           [](const AppFournisseur& f, int role) {
                                                               return role == Qt::DisplayRole
                                                                          ? QVariant(f.raisonSociale)
                                                                          : QVariant();
                                                           });
            modele->remplacer(retenus);
            auto* liste = new VueListeCartes(
                nullptr, [this, modele, d](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const AppFournisseur& f = modele->ligne(index.row());
                    QPushButton* ligne = ligneDette(f, d, parent);
                    // The id is copied for the click handler, which runs later and must not depend
                    // on a reference to the model's row.
                    const QString id = f.id;
                    // Using the screen as context object ends the connection if the screen is
                    // destroyed first. A click on supplier f7 pushes /fournisseurs/f7/dette.
                    connect(ligne, &QPushButton::clicked, this, [this, id] {
                        this->conteneur()
                            .lire(appRouterProvider)
                            ->push(QStringLiteral("/fournisseurs/%1/dette").arg(id));
                    });
                    return ligne;
                });
            liste->setObjectName(QStringLiteral("listeDettes"));
            // The card function holds a plain pointer to the model, so the view owns the model and
            // the two go together.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}
