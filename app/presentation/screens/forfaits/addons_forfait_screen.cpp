/*
 * Supplies the add-on side of the administrators' catalogue: the base class draws the page, asks
 * for confirmations and shows failures, while the overrides here name the list to watch and the
 * repository calls to make. Cards come from addonsListeProvider through elements. A card tap or
 * the add button reaches ouvrirDialogue, whose write callback runs only after the dialog has
 * returned an entry.
 */
#include "app/presentation/screens/forfaits/addons_forfait_screen.h"

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/elements_catalogue.h"

AddonsForfaitScreen::AddonsForfaitScreen(Conteneur& conteneur, QWidget* parent)
    : CatalogueAdminScreen(
          conteneur, QStringLiteral("Forfaits optionnels"), QStringLiteral("Aucun add-on."), parent)
{
    setObjectName(QStringLiteral("addonsForfaitScreen"));
    // Comes after the base constructor has finished, because the part it starts calls the elements
    // override of this class.
    suivre();
}

EtatAsync<QList<ElementCatalogue>> AddonsForfaitScreen::elements(Lecteur& l)
{
    return elementsCatalogue(l.watch(addonsListeProvider));
}

QCoro::Task<> AddonsForfaitScreen::ouvrirDialogue(QString auteurUid, std::optional<QString> elementId)
{
    std::optional<AppAddonForfait> existant;
    if (elementId) {
        // The add-on is looked up again at opening time. If its id has left the list since the
        // card was drawn, no dialog opens.
        existant = elementCatalogue(conteneur().lire(addonsListeProvider), *elementId);
        if (!existant)
            co_return;
    }
    OptionsDialogueCatalogue options{
        .titre = existant ? QStringLiteral("Modifier l'add-on") : QStringLiteral("Nouvel add-on"),
        .libelleConfirmer = existant ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
        .indicationNom = QStringLiteral("Ex : Support prioritaire"),
        .indicationTarif = QStringLiteral("Ex : 500"),
        .libelleDrapeau = QStringLiteral(
            "Add-on de bienvenue (un seul actif — appliqué automatiquement à chaque nouvelle boutique)"),
    };
    // The generic box of the dialog carries estBienvenue here, and the callback below maps drapeau
    // back to it.
    if (existant)
        remplirOptions(options, *existant, existant->estBienvenue);
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    // An id means an update and none means a creation; auteurUid is written in both cases.
    const std::optional<QString> id = existant ? std::optional<QString>(existant->id) : std::nullopt;
    QCoro::Task<> enregistrement = enregistrerSaisie(
        std::move(options), {}, [depot, id, auteurUid](SaisieElementCatalogue saisie) -> QCoro::Task<> {
            const SaisieAddon addon{.auteurId = auteurUid,
                                    .description = saisie.description,
                                    .dureeJours = saisie.duree,
                                    .estBienvenue = saisie.drapeau,
                                    .nom = saisie.nom,
                                    .statut = saisie.statut,
                                    .tarifMensuelEnc = saisie.tarif};
            if (id)
                co_await depot->modifierAddon(*id, addon);
            else
                co_await depot->creerAddon(addon);
        });
    co_await std::move(enregistrement);
}

QCoro::Task<> AddonsForfaitScreen::supprimerElement(QString elementId)
{
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    QCoro::Task<> suppression = depot->supprimerAddon(std::move(elementId));
    co_await std::move(suppression);
}
