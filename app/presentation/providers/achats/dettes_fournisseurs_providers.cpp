/*
 * Opens the supplier, reception and repayment streams through the watched repositories, so a
 * rebuilt repository leads to a new stream, and formats amounts and dates for display. Each
 * distinct key has its own stream.
 */
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"

#include <QDateTime>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"

const Famille<ProviderFlux<QList<AppFournisseur>>, QString> fournisseursBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("fournisseursBoutiqueProvider"),
        [](Ref& ref, const QString& boutiqueId) {
            return ref.watch(fournisseurRepositoryProvider)->ecouterFournisseurs(boutiqueId);
        },
        OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<QList<AppReception>>, QString> receptionsBoutiqueProvider = familleFlux<QString>(
    QStringLiteral("receptionsBoutiqueProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(receptionRepositoryProvider)->ecouterReceptions(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<QList<AppRemboursementDette>>, QString> remboursementsDetteProvider =
    familleFlux<QString>(
        QStringLiteral("remboursementsDetteProvider"),
        [](Ref& ref, const QString& cle) {
            // The key is cut at its first slash: "b1/f2" gives "b1" and "f2". The second part runs
            // to the end, so a supplier id may contain a slash but a shop id may not.
            return ref.watch(fournisseurRepositoryProvider)
                ->ecouterRemboursementsDette(cle.section(QLatin1Char('/'), 0, 0),
                                             cle.section(QLatin1Char('/'), 1));
        },
        OptionsProvider{.liberationAuto = true});

QString texteMontantArrondi(MontantMineur montant)
{
    // The rounding is done on the amount itself, before any text is made, so no decimal separator
    // or currency can appear.
    return QString::number(montant.arrondiEntier());
}

QString texteDateCourte(const QDateTime& date)
{
    // The 5th of March 2024 gives "5/3/2024"; an invalid date gives an empty text. The date is
    // read in the time zone the value carries, without conversion.
    return date.date().toString(QStringLiteral("d/M/yyyy"));
}
