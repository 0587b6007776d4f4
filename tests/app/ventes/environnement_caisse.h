#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "platform/state/conteneur.h"
#include "tests/app/sync/environnement_sync.h"

class QStackedWidget;
class Routeur;
enum class AppTypeCompte;

// A shop at the till over the real backend and a fresh cache: articles and clients seeded in the cache,
// stock documents and settings on the server, and the sale screen opened through the route table's
// entry inside a router.
class EnvironnementCaisse
{
public:
    EnvironnementCaisse();
    ~EnvironnementCaisse();

    EnvironnementSync& sync() { return *m_env; }
    Conteneur& conteneur() { return *m_conteneur; }
    Routeur& routeur() { return *m_routeur; }
    const QString& boutique() const { return m_boutique; }

    // A new shop and container; the profile is of the given type, with that permission map.
    void preparer(AppTypeCompte type, std::optional<Carte> permissions = std::nullopt);
    void liberer();

    // One field of the shop document set on the server.
    void reglage(const QString& cle, const Valeur& valeur);
    void article(const QString& id,
                 const QString& nom,
                 const QString& type,
                 double prixHt,
                 std::optional<QString> composantsJson = std::nullopt,
                 std::optional<QString> codeBarre = std::nullopt,
                 const QString& statut = QStringLiteral("actif"));
    void client(const QString& id, const QString& nom, bool divers = false);
    void stock(const QString& articleId, const Carte& champs);
    void documentServeur(const QString& chemin, const Carte& champs);

    // Opens /vente/nouvelle with the extra (none: no extra) and, when asked, waits for the end of the load.
    CreateVenteScreen* ouvrir(std::any extra = {}, bool attendreChargement = true);
    CreateVenteScreen* ecran() const { return m_ecran; }

private:
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    QPointer<CreateVenteScreen> m_ecran;
    QString m_boutique;
};
