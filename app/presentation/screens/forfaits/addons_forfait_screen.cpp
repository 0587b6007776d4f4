#include "app/presentation/screens/forfaits/addons_forfait_screen.h"

#include <QPointer>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/dialogue_element_catalogue.h"

AddonsForfaitScreen::AddonsForfaitScreen(Conteneur& conteneur, QWidget* parent)
    : CatalogueAdminScreen(
          conteneur, QStringLiteral("Forfaits optionnels"), QStringLiteral("Aucun add-on."), parent)
{
    setObjectName(QStringLiteral("addonsForfaitScreen"));
    suivre();
}

EtatAsync<QList<ElementCatalogue>> AddonsForfaitScreen::elements(Lecteur& l)
{
    const EtatAsync<QList<AppAddonForfait>> etat = l.watch(addonsListeProvider);
    QList<ElementCatalogue> elements;
    for (const AppAddonForfait& a : etat.valeur().value_or(QList<AppAddonForfait>()))
        elements.append({a.id, a.nom, a.tarifMensuelEnc, a.estActif()});
    return EtatAsync<QList<ElementCatalogue>>::donnee(elements);
}

QCoro::Task<> AddonsForfaitScreen::ouvrirDialogue(QString auteurUid, std::optional<QString> elementId)
{
    std::optional<AppAddonForfait> existant;
    if (elementId) {
        for (const AppAddonForfait& a :
             conteneur().lire(addonsListeProvider).valeur().value_or(QList<AppAddonForfait>()))
            if (a.id == *elementId)
                existant = a;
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
    if (existant) {
        options.nom = existant->nom;
        options.description = existant->description.value_or(QString());
        options.tarif = existant->tarifMensuelEnc.texte();
        options.duree = existant->dureeJours.texte();
        options.statut = existant->statut;
        options.drapeau = existant->estBienvenue;
    }
    QPointer<AddonsForfaitScreen> moi(this);
    QCoro::Task<std::optional<SaisieElementCatalogue>> dialogue =
        demanderElementCatalogue(this, std::move(options), {});
    const std::optional<SaisieElementCatalogue> saisie = co_await std::move(dialogue);
    if (!moi || !saisie)
        co_return;
    SaisieAddon addon{.auteurId = auteurUid,
                      .description = saisie->description,
                      .dureeJours = saisie->duree,
                      .estBienvenue = saisie->drapeau,
                      .nom = saisie->nom,
                      .statut = saisie->statut,
                      .tarifMensuelEnc = saisie->tarif};
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    const std::optional<QString> id = existant ? std::optional<QString>(existant->id) : std::nullopt;
    QCoro::Task<> enregistrement = executer(
        [depot, id, addon]() -> QCoro::Task<> {
            if (id) {
                QCoro::Task<> modification = depot->modifierAddon(*id, addon);
                co_await std::move(modification);
            } else {
                QCoro::Task<QString> creation = depot->creerAddon(addon);
                co_await std::move(creation);
            }
        },
        QStringLiteral("Erreur : "), false);
    co_await std::move(enregistrement);
}

QCoro::Task<> AddonsForfaitScreen::supprimerElement(QString elementId)
{
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    QCoro::Task<> suppression = depot->supprimerAddon(std::move(elementId));
    co_await std::move(suppression);
}
