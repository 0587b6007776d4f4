#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/domain/entities/lecture_champs.h"
#include "platform/state/flux.h"
#include "platform/values/horodatage.h"

class AppDatabase;
class BaseDocuments;
class Carte;
class Horloge;
class OfflineAwareWriteService;

// What a repository of a shop's records written offline first holds: the backend's documents, the
// offline-aware writer, the local database and the clock; and the writes such repositories share. A
// record is a document of boutiques/{boutiqueId}/{collection}; its cache row is the repository's
// ecrireLocal.
class DepotHorsLigne
{
public:
    DepotHorsLigne(BaseDocuments& documents,
                   std::shared_ptr<OfflineAwareWriteService> ecriture,
                   std::shared_ptr<AppDatabase> database,
                   const Horloge& horloge);

protected:
    virtual ~DepotHorsLigne();

    // The record's cache row from the map written by a creation or, with modification, a modification.
    virtual QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification) = 0;

    static QString chemin(const QString& collection, const QString& boutiqueId);
    // The record created with the author's fields through the offline-aware writer, under idPredefini
    // when given; its id.
    QCoro::Task<QString> creerHorsLigne(const QString& collection,
                                        const QString& boutiqueId,
                                        Carte donnees,
                                        const QString& auteurUid,
                                        std::optional<QString> idPredefini = std::nullopt);
    // The fields written with the author's through the offline-aware writer; modifTimestampConnu is the
    // replay's conflict token.
    QCoro::Task<> modifierHorsLigne(const QString& collection,
                                    const QString& boutiqueId,
                                    const QString& id,
                                    Carte donnees,
                                    const QString& auteurUid,
                                    std::optional<Horodatage> modifTimestampConnu);
    // The record's statut with the audit fields, updated directly on the backend.
    QCoro::Task<> ecrireStatut(const QString& collection,
                               const QString& boutiqueId,
                               const QString& id,
                               QString statut,
                               QString auteurUid);

    // The shop's cached row of the id; none while it is not cached.
    template <typename Ligne>
    static QCoro::Task<std::optional<Ligne>> ligneEnCache(Flux<QList<Ligne>> lignesBoutique, QString id)
    {
        QCoro::Task<QList<Ligne>> lecture = lignesBoutique.premier();
        const QList<Ligne> lignes = co_await std::move(lecture);
        for (const Ligne& ligne : lignes) {
            if (ligne.id == id)
                co_return ligne;
        }
        co_return std::nullopt;
    }

    // Each text of the table read from the written map into its member of the cache row; null when
    // absent.
    template <typename Ligne>
    static void lireTextesOptionnels(
        Ligne& ligne,
        const Carte& donnees,
        const QString& quoi,
        std::initializer_list<std::pair<QString, std::optional<std::optional<QString>> Ligne::*>> champs)
    {
        for (const auto& [cle, membre] : champs)
            ligne.*membre = lireTexteOptionnel(donnees, cle, quoi);
    }

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
    const Horloge& m_horloge;

private:
    // The offline-aware writer's local writer: ecrireLocal for the shop.
    std::function<QCoro::Task<>(const QString& id, Carte& donnees)> ecritureLocale(const QString& boutiqueId,
                                                                                   bool modification);
};
