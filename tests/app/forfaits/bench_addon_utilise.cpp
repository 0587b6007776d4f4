// Run by hand: the add-on deletion guard over 5 000 shop documents, each with two attachments of other
// add-ons, on the backend started in-process on loopback. Only the guard is timed (three runs).

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "app/data/repositories/forfaits/forfait_repository.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// Must stay a multiple of 500, the batch size of the seeding loop: 5200 would seed 5500 shops
// while the printed count said 5200.
constexpr int nombreBoutiques = 5000;

Valeur attachement(const QString& addonId)
{
    return Valeur(
        Carte{{"addon_id", addonId}, {"date_debut", Horodatage(1767225600, 0)}, {"date_fin", Valeur()}});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Sends QStandardPaths to its test locations before the session starts, away from the user's
    // real data.
    QStandardPaths::setTestModeEnabled(true);
    SessionBackend session;
    session.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // Writes straight into the server's store, in 10 batches of 500, instead of sending 5 000
    // documents through the client.
    session.backend().serveur().executer([](ServeurBackend& s) {
        for (int debut = 0; debut < nombreBoutiques; debut += 500) {
            QList<Ecriture> lot;
            for (int i = debut; i < debut + 500; ++i) {
                Ecriture e;
                // The index is padded to five digits, so shop 42 becomes b00042.
                e.chemin = QStringLiteral("boutiques/b%1").arg(i, 5, 10, QLatin1Char('0'));
                e.champs = Carte{{"nom_enc", QStringLiteral("Boutique %1").arg(i)},
                                 {"addons_actifs", Liste{attachement(QStringLiteral("stock")),
                                                         attachement(QStringLiteral("caisse"))}}};
                lot.append(e);
            }
            s.magasin().valider(QStringLiteral("talvo-essai"), lot);
        }
    });
    ForfaitRepository repository(session.kit().documents(), session.kit().fonctions());
    for (int essai = 1; essai <= 3; ++essai) {
        QElapsedTimer chrono;
        chrono.start();
        // No shop carries the id "absent", so no match can end the search early and the slowest
        // answer is timed.
        const bool utilise = attendre(repository.addonEstUtiliseParUneBoutique(QStringLiteral("absent")));
        // The number of shops printed is the constant above, not a count taken during the run.
        std::printf("essai %d : %lld ms, %d boutiques lues, utilisé = %s\n", essai,
                    static_cast<long long>(chrono.elapsed()), nombreBoutiques, utilise ? "oui" : "non");
    }
    return 0;
}
