// Run by hand: 100 online sales of 3 lines, each taken from a lot, on the backend started in-process on
// loopback. Each is timed from creerVente to the sale stored and its stock posted; prints the median.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Must stay below the 1000 units seeded per article, since each sale takes one unit of each.
constexpr int nombreVentes = 100;
const QStringList articles{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};

// One unit at 1500, taken whole from lot L1 at E1. The lot and location must match those seeded in
// the stock documents, and the quantity of the part must equal that of the line.
AppLigneVente ligne(const QString& articleId)
{
    AppLigneVente l;
    l.articleId = articleId;
    l.nomArticle = QStringLiteral("Article ") + articleId;
    l.prixUnitaire = Nombre(1500);
    l.qte = Nombre(1);
    AppRepartitionLot part;
    part.emplacementId = QStringLiteral("E1");
    part.numLot = QStringLiteral("L1");
    part.quantite = Nombre(1);
    l.repartition = {part};
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Sends the standard paths to test locations, so that the run does not touch the user's own
    // data.
    QStandardPaths::setTestModeEnabled(true);
    EnvironnementSync env;
    env.activerRest();
    const QString boutique = env.nouvelleBoutique();
    for (const QString& a : articles)
        env.ecrireSurServeur(
            QStringLiteral("boutiques/%1/stocks/%2").arg(boutique, a),
            Carte{{"qte_totale", 1000},
                  {"qte_disponible", 1000},
                  {"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "E1"}, {"qte", 1000}}}},
                  {"par_emplacement", Carte{{"E1", 1000}}}});
    std::unique_ptr<Conteneur> conteneur = env.nouveauConteneur();
    const VenteRepository& depot = *conteneur->lire(venteRepositoryProvider);
    const QString projet = env.backend().options().projet;
    // Reads the backend's store directly, without going through the client under measurement. A
    // missing document gives -1, which matches none of the expected quantities (999 down to 900).
    // The value is returned right after executer, so this counts on the lambda having run by then.
    const auto disponible = [&](const QString& articleId) {
        qint64 qte = -1;
        env.backend().serveur().executer([&](ServeurBackend& s) {
            if (const auto d = s.magasin().lire(
                    projet, QStringLiteral("boutiques/%1/stocks/%2").arg(boutique, articleId)))
                qte = d->champs.valeur(QStringLiteral("qte_disponible")).versEntier();
        });
        return qte;
    };

    std::vector<qint64> durees;
    for (int i = 1; i <= nombreVentes; ++i) {
        NouvelleVente v;
        v.boutiqueId = boutique;
        v.auteurId = env.uid();
        v.employeId = env.uid();
        for (const QString& a : articles)
            v.lignes.append(ligne(a));
        // Pays the sale exactly: 3 lines of 1 x 1500 make 4500.
        v.paiements = {AppPaiement{QStringLiteral("especes"), Nombre(4500), std::nullopt}};
        // Started once the sale is built, so that preparing the lines is not counted.
        QElapsedTimer chrono;
        chrono.start();
        attendre(depot.creerVente(std::move(v)));
        // Sale i leaves 1000 - i units: 999 after the first, 900 after the hundredth. Events are
        // processed meanwhile so that work queued on this thread can go on.
        while (disponible(articles.last()) != 1000 - i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Nanoseconds to whole microseconds; the division by 1000.0 at printing gives
        // milliseconds.
        durees.push_back(chrono.nsecsElapsed() / 1000);
    }
    // The sort is what makes front the minimum, back the maximum and the middle element the
    // median. With 100 values that is index 50, the upper of the two middle ones.
    std::sort(durees.begin(), durees.end());
    std::printf("%d ventes de 3 lignes : médiane %.2f ms, min %.2f ms, max %.2f ms\n", nombreVentes,
                durees[durees.size() / 2] / 1000.0, durees.front() / 1000.0, durees.back() / 1000.0);
    return 0;
}
