/*
 * Builds the readers of the store's pool, each with its own connection and a depot on it.
 */
#include "backend/store/lecteurs_magasin.h"

#include "backend/store/depot_documents.h"
#include "platform/postgres/ouverture_base.h"

LecteurMagasin::LecteurMagasin() = default;

LecteurMagasin::~LecteurMagasin()
{
    depot.reset(); // its statements before their connection
}

LecteursMagasin::LecteursMagasin(const QString& fichier,
                                 const QString& postgres,
                                 const DepotDocuments& modele)
    : ReserveLecteurs([fichier, postgres, &modele] {
        // The depot refers to the connection, so the connection comes first. modele is captured by
        // reference and must outlive any creation of readers.
        auto l = std::make_unique<LecteurMagasin>();
        l->base = ouvrirLectureSql(fichier, postgres);
        l->depot = std::make_unique<DepotDocuments>(*l->base, modele.composites());
        return l;
    })
{
}

LecteursMagasin::~LecteursMagasin() = default;
