/*
 * Fills the backend's store in batches through executer(), then lets the caller wait for the
 * triggers these writes queue. Seeding doesn't wait by itself, so call attendreDeclencheurs()
 * before relying on what the triggers produce.
 */
#include "tests/platform/cloud/semis_backend.h"

#include <QCoreApplication>

#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "backend/store/magasin_documents.h"
#include "tests/platform/cloud/backend_test_cloud.h"

void semerDocuments(BackendTestCloud& backend, const QList<std::pair<QString, Carte>>& documents)
{
    constexpr qsizetype taille = 500;
    const QString projet = backend.options().projet;
    for (qsizetype debut = 0; debut < documents.size(); debut += taille) {
        QList<Ecriture> lot;
        // For 1200 documents the batches start at 0, 500 and 1000, and the last holds 200.
        for (qsizetype i = debut; i < std::min(debut + taille, documents.size()); ++i) {
            Ecriture e;
            e.chemin = documents.at(i).first;
            e.champs = documents.at(i).second;
            lot.append(std::move(e));
        }
        backend.serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, lot); });
    }
}

void attendreDeclencheurs(BackendTestCloud& backend)
{
    bool enAttente = true;
    while (enAttente) {
        backend.serveur().executer(
            [&](ServeurBackend& s) { enAttente = s.magasin().premierDeclencheur().has_value(); });
        // This thread's events are handled between two looks at the queue; the loop ends only once
        // no trigger is left.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
