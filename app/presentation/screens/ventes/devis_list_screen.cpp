/*
 * Feeds the shared sales document list with the shop's quotes: the constructor hands the base
 * class its texts, keys and paths, and ecouter() turns each list the repository emits into
 * document summaries.
 */
#include "app/presentation/screens/ventes/devis_list_screen.h"

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

DevisListScreen::DevisListScreen(Conteneur& conteneur, QWidget* parent)
    : ListeDocumentsVente(
          conteneur,
          {QStringLiteral("Devis"), QStringLiteral("creer_devis"), QStringLiteral("voir_devis_tous_employes"),
           QStringLiteral("Rechercher un devis (numéro, client, date)..."), QStringLiteral("Aucun devis."),
           QStringLiteral("/devis/"), QStringLiteral("/devis/nouveau"), QStringLiteral("copier")},
          parent)
{
    setObjectName(QStringLiteral("devisListScreen"));
    demarrer();
}

DevisListScreen::~DevisListScreen() = default;

Flux<QList<ResumeDocumentVente>> DevisListScreen::ecouter(const QString& boutiqueId) const
{
    // The lambda keeps this pointer, so the clock has to outlive the returned stream. The
    // displayed status is computed from the clock at each emission, so the same quote can get
    // another status when the list is emitted again later.
    const Horloge* horloge = conteneur().lire(horlogeProvider);
    return conteneur()
        .lire(devisRepositoryProvider)
        ->ecouterDevis(boutiqueId)
        .map([horloge](const QList<AppDevis>& liste) {
            QList<ResumeDocumentVente> resumes;
            for (const AppDevis& d : liste)
                resumes.append({d.id, d.numeroDevis, d.clientId, d.auteurId, d.dateCreation,
                                presentationStatutDevis(d.statutAffiche(*horloge)), d.totalTtc});
            return resumes;
        });
}
