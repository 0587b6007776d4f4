#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Carte;
class Valeur;

// A message of the platform (`informations_plateforme/{id}`): an announcement, an update notice or a
// training, aimed at some audiences and, for trainings, at some sectors and modules (empty: all).
struct AppInformationPlateforme {
    QString id;
    QString titre;
    QString contenu;
    QString type = QStringLiteral("annonce");
    std::optional<QString> lienExterne;
    QStringList publicCible; // as stored
    QStringList secteursActiviteIds;
    QStringList modulesConcernes;
    std::optional<QDateTime> datePublication; // local time
    bool actif = true;

    // A field of the wrong kind throws ErreurValeur.
    static AppInformationPlateforme depuisFirestore(const QString& id, const Carte& donnees);

    bool estFormation() const { return type == QStringLiteral("formation"); }
    bool visiblePour(const std::optional<QString>& audience) const;

    friend bool operator==(const AppInformationPlateforme&, const AppInformationPlateforme&) = default;
};

// The messages the bell counts: those visible to the audience; when there is a last-read time, only those
// published after it.
int nombreInformationsNouvelles(const QList<AppInformationPlateforme>& informations,
                                const std::optional<QString>& audience,
                                const std::optional<QDateTime>& derniereLue);

// The list field's elements as texts; else the older single field when it is a non-empty text; else none.
QStringList resoudreListe(const Valeur& liste, const Valeur& ancienneValeur);

namespace informationsPlateforme
{

// The three types and the nine modules a training may concern, keys with their labels, in order.
const QList<std::pair<QString, QString>>& types();
const QList<std::pair<QString, QString>>& modules();
// The label of a key of the list, or the key itself.
QString libelle(const QList<std::pair<QString, QString>>& liste, const QString& cle);

} // namespace informationsPlateforme
