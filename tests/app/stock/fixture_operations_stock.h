#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/values/valeur.h"
#include "tests/app/sync/environnement_sync.h"

class AppDatabase;
class Conteneur;

// What the stock operation screens' tests share: the real backend and a container over a new cache
// file for each shop, its clock fixed, the user owner of a new shop; cache rows of articles and
// locations, the stock functions spied on, employees, server reads.
class FixtureOperationsStock final
{
public:
    FixtureOperationsStock();
    ~FixtureOperationsStock();

    EnvironnementSync& env() { return *m_env; }
    Conteneur& conteneur() { return *m_conteneur; }
    AppDatabase& db();
    const QString& boutique() const { return m_boutique; }
    HorlogeFixe& horloge() { return m_horloge; }

    // A new shop, active in a new container (with these overrides too), the user its owner, online.
    void nouvelleBoutique(std::vector<Surcharge> autres = {});
    // Closes the container, back online, the real stock functions.
    void terminer();

    // A cached article row; the backend document too ({nom, type}).
    void article(const QString& id,
                 const QString& nom,
                 const QString& type = QStringLiteral("physique"),
                 std::optional<QString> codeBarre = std::nullopt,
                 std::optional<QString> configStock = std::nullopt,
                 const QString& categorieId = QString());
    // A cached location row "S / W / <locationNum>".
    void emplacement(const QString& id,
                     const QString& statut = QStringLiteral("actif"),
                     const QString& site = QStringLiteral("S"),
                     const QString& warehouse = QStringLiteral("W"));
    // The function replaced by one that keeps what it receives and applies nothing.
    std::shared_ptr<QList<Valeur>> espionner(const QString& fonction);
    // The user as an employee of the shop with these permissions of the module.
    void devenirEmploye(const Carte& permissions, const QString& module = QStringLiteral("stock"));
    QString chemin(const QString& suite) const;
    void ecrire(const QString& suite, const Carte& champs);
    Carte lireServeur(const QString& suite);
    int compter(const QString& collection);

private:
    std::unique_ptr<EnvironnementSync> m_env;
    HorlogeFixe m_horloge{QDateTime(QDate(2025, 6, 1), QTime(10, 0))};
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};
