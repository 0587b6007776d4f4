// Run by hand: the platform's commissions over a period of 5 000 movements (one owner read per movement,
// one after another) and its shops dataset over 2 000 shops, on the backend started in-process on loopback.
// Each dataset is timed to its table, three runs each.

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "app/data/repositories/exports/export_admin_repository.h"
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

// Large enough for a per-row cost to show: each shop is the source of two or three movements (5000
// over 2000), and each dealer owns 25 of them (5000 over 200).
constexpr int nombreMouvements = 5000;
constexpr int nombreBoutiques = 2000;
constexpr int nombreActeurs = 200;

// Fills the store directly on the server side, so the seeding does not pass through the client kit
// and stays outside the timings.
void semer(SessionBackend& session, const QString& projet)
{
    session.backend().serveur().executer([&](ServeurBackend& s) {
        QList<Ecriture> lot;
        const auto ecrire = [&](QString chemin, Carte champs) {
            Ecriture e;
            e.chemin = std::move(chemin);
            e.champs = std::move(champs);
            lot.append(e);
            // Writes are committed 500 at a time. The seed makes 200 + 2000 + 5000 = 7200
            // documents, so 14 full batches leave from here and the last 200 wait in the batch.
            if (lot.size() == 500) {
                s.magasin().valider(projet, lot);
                lot.clear();
            }
        };
        for (int a = 0; a < nombreActeurs; ++a)
            ecrire(QStringLiteral("reseau/d%1").arg(a),
                   Carte{{"nom", QStringLiteral("Dealer %1").arg(a)}, {"type", "dealer"}});
        for (int b = 0; b < nombreBoutiques; ++b)
            ecrire(QStringLiteral("boutiques/b%1").arg(b),
                   Carte{{"nom_enc", QStringLiteral("Boutique %1").arg(b)},
                         {"proprietaire_uid", QStringLiteral("u%1").arg(b)},
                         {"secteur_id", QStringLiteral("s%1").arg(b % 20)},
                         {"dealer_parrain_id", QStringLiteral("d%1").arg(b % nombreActeurs)},
                         {"forfait_id", "f1"}});
        const Horodatage debut = Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
        // Movements are one minute apart, so the last, m = 4999, falls on 4 March at 19:19, well
        // inside the period exported by main. The cast to qint64 comes before the multiplication,
        // because 4999 × 60,000,000 microseconds does not fit an int.
        for (int m = 0; m < nombreMouvements; ++m)
            ecrire(QStringLiteral("reseau/d%1/mouvements_wallet/m%2").arg(m % nombreActeurs).arg(m),
                   Carte{{"type", m % 2 ? "commission_creation" : "commission_recharge_credit"},
                         {"montant_enc", 100 + m},
                         {"boutique_source_id", QStringLiteral("b%1").arg(m % nombreBoutiques)},
                         {"date",
                          Horodatage::depuisMicrosecondes(debut.microsecondes() + qint64(m) * 60'000'000)}});
        // Commits the remainder below 500; without it the last 200 movements would be absent from
        // the timed table.
        if (!lot.isEmpty())
            s.magasin().valider(projet, lot);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Sends the standard paths to Qt's test locations, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    SessionBackend session;
    session.connecterNouveauCompte(Carte{{"supra_admin", true}});
    semer(session, session.backend().options().projet);
    ExportAdminRepository repository(session.kit().documents(), session.kit().fonctions());
    const QDateTime debut(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime fin(QDate(2026, 3, 31), QTime(0, 0));
    for (int essai = 1; essai <= 3; ++essai) {
        QElapsedTimer chrono;
        chrono.start();
        const AppResultatExport commissions = attendre(repository.exporterCommissions(debut, fin));
        // restart() returns the commissions' time and sets the timer back to zero, so the
        // elapsed() printed below covers the shops alone.
        const qint64 msCommissions = chrono.restart();
        const AppResultatExport boutiques = attendre(repository.exporterBoutiques());
        std::printf("essai %d : commissions %lld ms (%zu lignes), boutiques %lld ms (%zu lignes)\n", essai,
                    static_cast<long long>(msCommissions), commissions.lignes().size(),
                    static_cast<long long>(chrono.elapsed()), boutiques.lignes().size());
    }
    return 0;
}
