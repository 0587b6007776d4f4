#pragma once

#include <memory>
#include <vector>

#include "platform/cloud/references_cloud.h"
#include "platform/values/valeur.h"

struct MetadonneesInstantane {
    bool depuisCache = false;
    bool ecrituresEnAttente = false;
    friend bool operator==(const MetadonneesInstantane&, const MetadonneesInstantane&) = default;
};

// A document as read: its reference, whether it exists, and its fields (empty when it does not).
class InstantaneDocument
{
public:
    InstantaneDocument(RefDocument reference,
                       bool existe,
                       Carte donnees,
                       MetadonneesInstantane metadonnees = {});

    const RefDocument& reference() const { return m_reference; }
    QString id() const { return m_reference.id(); }
    const QString& chemin() const { return m_reference.chemin(); }
    QString cheminParent() const { return m_reference.cheminParent(); }
    bool existe() const { return m_existe; }
    const Carte& donnees() const { return m_donnees; }
    // A field by its path ("client.nom"); null when absent.
    Valeur champ(const QString& chemin) const;
    const MetadonneesInstantane& metadonnees() const { return m_metadonnees; }

private:
    RefDocument m_reference;
    bool m_existe = false;
    Carte m_donnees;
    MetadonneesInstantane m_metadonnees;
};

struct ChangementDocument {
    enum class Genre { Ajoute, Modifie, Supprime };
    Genre genre = Genre::Ajoute;
    InstantaneDocument document;
    int ancienIndex = -1; // -1 for an added document
    int nouvelIndex = -1; // -1 for a removed document
};

// The result of a query: its documents in order and the changes since the previous result.
struct InstantaneRequete {
    std::vector<InstantaneDocument> documents;
    std::vector<ChangementDocument> changements;
    MetadonneesInstantane metadonnees;
};

// A query's result shared by its readers, never copied.
using RequetePartagee = std::shared_ptr<const InstantaneRequete>;
